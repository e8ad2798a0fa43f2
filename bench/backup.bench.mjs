// Backup and restore of a large attachments folder against Info-ZIP on the same files:
// `zip -r -q` for the backup (speed and archive size), `unzip -q -o` for the restore.
//
// The folder is generated like an office's: about 70 % photos and PDFs (bytes that do
// not compress) and 30 % text, in files of 64 KiB to 4 MiB. A restore upload is capped
// at 128 MiB, so the restore is measured on a backup of the part of the folder that
// fits under that cap, through the real route.
import { randomBytes } from 'node:crypto';
import { existsSync, mkdirSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { mkdtemp } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { spawnSync } from 'node:child_process';
import { request } from 'node:http';

import { startHost, removeHome } from '../tests/http/harness.mjs';
import { now, row } from './lib.mjs';

const MiB = 1 << 20;
const TOTAL = 560 * MiB;
const RESTORE_PART = 110 * MiB;

// A small deterministic generator, so runs are comparable.
export function prng(seed) {
  let s = seed >>> 0;
  return () => {
    s ^= s << 13;
    s ^= s >>> 17;
    s ^= s << 5;
    return (s >>> 0) / 4294967296;
  };
}

const words = (
  'দলিল খতিয়ান দাগ মৌজা নামজারি খাজনা রসিদ জমি মালিক ক্রেতা বিক্রেতা সাক্ষী ' +
  'deed khatian dag mouza mutation receipt land owner buyer seller witness plot ' +
  'RS CS SA BS 2024 2025 1432 taka fee stamp registration office Dhaka Gazipur'
).split(' ');

function textFile(size, random) {
  const parts = [];
  let length = 0;
  while (length < size) {
    const n = 6 + Math.floor(random() * 10);
    const line = [];
    for (let i = 0; i < n; i++) {
      const w = random() < 0.2 ? String(Math.floor(random() * 100000)) : words[Math.floor(random() * words.length)];
      line.push(w);
    }
    const text = line.join(random() < 0.3 ? ', ' : ' ') + '\n';
    parts.push(text);
    length += Buffer.byteLength(text);
  }
  return Buffer.from(parts.join('')).subarray(0, size);
}

// Fills `folder` with files until `bytes` is reached; returns the bytes written.
export function generate(folder, bytes, random, start = 0) {
  mkdirSync(folder, { recursive: true });
  let written = 0;
  let n = start;
  while (written < bytes) {
    const size = Math.floor(64 * 1024 + random() * 4 * MiB);
    const text = random() < 0.3;
    const name = `${randomBytes(16).toString('hex')}-${text ? `note-${n}.txt` : `scan-${n}.${random() < 0.5 ? 'jpg' : 'pdf'}`}`;
    writeFileSync(join(folder, name), text ? textFile(size, random) : randomBytes(size));
    written += size;
    n++;
  }
  return { written, next: n };
}

function runTool(program, args, cwd) {
  const t = now();
  const result = spawnSync(program, args, { cwd, stdio: ['ignore', 'ignore', 'pipe'] });
  if (result.status !== 0) throw new Error(`${program} failed: ${result.stderr}`);
  return now() - t;
}

// A plain HTTP post of a ready-made form: the browser's upload is not what is measured,
// so the client side is kept as thin as it can be.
function postForm(host, path, body, boundary) {
  return new Promise((resolve, reject) => {
    const req = request(host.origin + path, {
      method: 'POST',
      headers: {
        cookie: host.cookie,
        'content-type': `multipart/form-data; boundary=${boundary}`,
        'content-length': body.length,
      },
    }, (reply) => {
      reply.resume();
      reply.on('end', () => resolve(reply.statusCode));
    });
    req.on('error', reject);
    req.end(body);
  });
}

async function backupOnce(host) {
  const t = now();
  const reply = await host.api('/api/backup', { method: 'POST' });
  if (reply.status !== 200) throw new Error(`backup: ${reply.status} ${await reply.text()}`);
  const { path } = await reply.json();
  return { ms: now() - t, path };
}

export default async function bench() {
  const scratch = await mkdtemp(join(tmpdir(), 'zk-bench-backup-'));
  let host;
  try {
    host = await startHost();
    const random = prng(20261216);

    // --- restore: the largest backup the route accepts --------------------------------
    let { next } = generate(host.attachments, RESTORE_PART, random);
    const small = await backupOnce(host);
    const archiveSize = statSync(small.path).size;
    const boundary = `zkbench${Date.now()}`;
    const form = Buffer.concat([
      Buffer.from(`--${boundary}\r\nContent-Disposition: form-data; name="file"; filename="backup.zip"\r\n` +
        'Content-Type: application/zip\r\n\r\n'),
      readFileSync(small.path),
      Buffer.from(`\r\n--${boundary}--\r\n`),
    ]);
    const restoreTimes = [];
    const unzipTimes = [];
    const unzipTarget = join(scratch, 'unzipped');
    for (let i = 0; i < 3; i++) {
      const t = now();
      const status = await postForm(host, '/api/restore', form, boundary);
      if (status !== 200) throw new Error(`restore: ${status}`);
      restoreTimes.push(now() - t);
      rmSync(unzipTarget, { recursive: true, force: true });
      unzipTimes.push(runTool('unzip', ['-q', '-o', small.path, '-d', unzipTarget]));
    }
    restoreTimes.sort((a, b) => a - b);
    unzipTimes.sort((a, b) => a - b);
    console.log(`   restore of a ${(archiveSize / MiB).toFixed(0)} MiB archive (through the route, upload included)`);
    row('restore vs unzip -q -o (ms)', restoreTimes[1], unzipTimes[1], 'ms', 1.0);
    rmSync(unzipTarget, { recursive: true, force: true });

    // --- backup: the whole folder -------------------------------------------------------
    generate(host.attachments, TOTAL - RESTORE_PART, random, next);
    const ours = [];
    let archive;
    for (let i = 0; i < 2; i++) {
      const b = await backupOnce(host);
      ours.push(b.ms);
      archive = b.path;
      // Two backups within one second share a name; wait so each writes its own.
      await new Promise((r) => setTimeout(r, 1100));
    }
    const zipArchive = join(scratch, 'anchor.zip');
    const anchor = [];
    for (let i = 0; i < 2; i++) {
      rmSync(zipArchive, { force: true });
      anchor.push(runTool('zip', ['-r', '-q', zipArchive, 'zarto-data.json', 'attachments'], host.dataFolder));
    }
    const folderBytes = Number(spawnSync('du', ['-sb', host.attachments]).stdout.toString().split('\t')[0]);
    console.log(`   backup of a ${(folderBytes / MiB).toFixed(0)} MiB attachments folder`);
    row('backup vs zip -r -q (ms)', Math.min(...ours), Math.min(...anchor), 'ms', 0.33);
    row('backup archive size vs zip (MiB)', statSync(archive).size / MiB, statSync(zipArchive).size / MiB, 'MiB', 1.02);
    if (!existsSync(archive)) throw new Error('archive missing');
  } finally {
    if (host) await host.stop().catch(() => host.kill());
    await removeHome(scratch);
    if (host) await removeHome(host.home);
  }
}
