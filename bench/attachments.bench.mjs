// Uploading a 64 MiB form through /api/attachment (curl sends it from a file, as a
// browser sends a picked file) against the floor of copying the same bytes into the
// same folder with `cp`: both read the source file and write a new file in the
// attachments folder. Measured twice: as the calls return (the bytes in the page cache),
// and with the bytes forced to disk by `sync` in both. Also the program's resident
// memory during the upload, against its idle memory.
import { randomBytes } from 'node:crypto';
import { rmSync, writeFileSync, readdirSync, openSync, writeSync, closeSync } from 'node:fs';
import { mkdtemp } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { spawnSync } from 'node:child_process';

import { startHost, removeHome } from '../tests/http/harness.mjs';
import { memoryOf, now, row, runProgram as run } from './lib.mjs';

const MiB = 1 << 20;
const CAP = 64 * MiB;
const BOUNDARY = '----zkBenchBoundary0123456789';
const RUNS = 5;

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

export default async function bench() {
  const scratch = await mkdtemp(join(tmpdir(), 'zk-bench-attach-'));
  let host;
  try {
    // The form: one file part filling the whole 64 MiB cap.
    const head = Buffer.from(
      `--${BOUNDARY}\r\nContent-Disposition: form-data; name="file"; filename="scan.pdf"\r\n` +
        'Content-Type: application/pdf\r\n\r\n',
    );
    const tail = Buffer.from(`\r\n--${BOUNDARY}--\r\n`);
    const payload = randomBytes(CAP - head.length - tail.length);
    const payloadFile = join(scratch, 'payload.bin');
    const formFile = join(scratch, 'form.bin');
    writeFileSync(payloadFile, payload);
    const fd = openSync(formFile, 'w');
    for (const piece of [head, payload, tail]) writeSync(fd, piece);
    closeSync(fd);

    host = await startHost();
    const clearFolder = () => {
      for (const name of readdirSync(host.attachments)) rmSync(join(host.attachments, name));
    };
    const upload = async (withSync) => {
      const t = now();
      const out = await run('curl', [
        '-sS', '-b', host.cookie, '-H', `Content-Type: multipart/form-data; boundary=${BOUNDARY}`,
        '-X', 'POST', '-T', formFile, '-w', '\n%{http_code}', `${host.origin}/api/attachment`,
      ]);
      if (withSync) spawnSync('sync');
      const ms = now() - t;
      if (!out.endsWith('\n200')) throw new Error(`upload failed: ${out}`);
      return ms;
    };
    const copy = async (withSync) => {
      const t = now();
      await run('cp', [payloadFile, join(host.attachments, `${randomBytes(16).toString('hex')}-scan.pdf`)]);
      if (withSync) spawnSync('sync');
      return now() - t;
    };

    // Idle: after start and a first small request, as the program sits between uses.
    await (await host.api('/api/attachment/open?token=att:none')).text();
    const idle = memoryOf(host.pid);

    // Peak memory during one upload: VmRSS sampled while it runs, and the high-water mark.
    let peakRss = idle.rss;
    const sampler = setInterval(() => {
      try {
        peakRss = Math.max(peakRss, memoryOf(host.pid).rss);
      } catch {}
    }, 2);
    spawnSync('sync');
    await upload(false);
    clearInterval(sampler);
    const after = memoryOf(host.pid);
    const peak = Math.max(peakRss, after.hwm > idle.hwm ? after.hwm : 0);
    clearFolder();

    for (const withSync of [false, true]) {
      const ours = [];
      const floor = [];
      for (let i = 0; i < RUNS; i++) {
        spawnSync('sync');
        ours.push(await upload(withSync));
        clearFolder();
        spawnSync('sync');
        floor.push(await copy(withSync));
        clearFolder();
      }
      row(`64 MiB upload vs cp${withSync ? ', synced to disk' : ''} (ms)`, median(ours), median(floor), 'ms', 1.3);
    }
    console.log(
      `   resident memory: idle ${(idle.rss / 1024).toFixed(1)} MiB, peak during upload ` +
        `${(peak / 1024).toFixed(1)} MiB: ${((peak - idle.rss) / 1024).toFixed(1)} MiB above idle ` +
        `(target <= 16) ${peak - idle.rss <= 16 * 1024 ? 'ok' : 'MISSED'}`,
    );
  } finally {
    if (host) await host.stop().catch(() => host.kill());
    rmSync(scratch, { recursive: true, force: true });
    if (host) await removeHome(host.home);
  }
}
