// Backup and restore of a large attachments folder against Info-ZIP on the same files:
// `zip -r -q` for the backup (speed and archive size), `unzip -q -o` of the same archive
// for the restore, through the upload route (upload included) and by name.
//
// The folder is generated like an office's: about 70 % photos and PDFs (bytes that do
// not compress) and 30 % text, in files of 64 KiB to 4 MiB, 1 GiB in all. Everything
// lives in the one temporary home of the host under test (about 5 GiB at the peak:
// the folder, our archive, Info-ZIP's, the upload and the unpacked copies) and is
// removed at the end.
import { createReadStream, readFileSync, rmSync, statSync, writeFileSync, mkdirSync } from 'node:fs';
import { availableParallelism, loadavg } from 'node:os';
import { randomBytes } from 'node:crypto';
import { basename, join } from 'node:path';
import { spawnSync } from 'node:child_process';
import { request } from 'node:http';

import { startHost, removeHome, localPath } from '../tests/http/harness.mjs';
import { now, row } from './lib.mjs';

const MiB = 1 << 20;
const TOTAL = 1024 * MiB;
// What a backup may hold above the idle host (deflating on every core), and a restore.
const BACKUP_RSS_ALLOWANCE_MIB = 64;
const RESTORE_RSS_ALLOWANCE_MIB = 32;
// How many times the backup's throughput must be Info-ZIP's.
const BACKUP_SPEEDUP = 12;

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

// Text is cut from one pool of generated lines: building 300 MiB of it line by line
// would take longer than the benchmark itself.
function textPool(size, random) {
  const parts = [];
  let length = 0;
  while (length < size) {
    const n = 6 + Math.floor(random() * 10);
    const line = [];
    for (let i = 0; i < n; i++) {
      line.push(random() < 0.2 ? String(Math.floor(random() * 100000)) : words[Math.floor(random() * words.length)]);
    }
    const text = line.join(random() < 0.3 ? ', ' : ' ') + '\n';
    parts.push(text);
    length += Buffer.byteLength(text);
  }
  return Buffer.from(parts.join(''));
}

// Fills `folder` with files until `bytes` is reached; returns the bytes written.
export function generate(folder, bytes, random) {
  mkdirSync(folder, { recursive: true });
  const pool = textPool(16 * MiB, random);
  let written = 0;
  for (let n = 0; written < bytes; n++) {
    const size = Math.floor(64 * 1024 + random() * 4 * MiB);
    const text = random() < 0.3;
    const name = `${randomBytes(16).toString('hex')}-${text ? `note-${n}.txt` : `scan-${n}.${random() < 0.5 ? 'jpg' : 'pdf'}`}`;
    let content;
    if (text) {
      const start = Math.floor(random() * (pool.length - size));
      content = pool.subarray(start, start + size);
    } else {
      content = randomBytes(size);
    }
    writeFileSync(join(folder, name), content);
    written += size;
  }
  return written;
}

function runTool(program, args, cwd) {
  const t = now();
  const result = spawnSync(program, args, { cwd, stdio: ['ignore', 'ignore', 'pipe'] });
  if (result.status !== 0) throw new Error(`${program} failed: ${result.stderr}`);
  return now() - t;
}

// Resident memory of the host in KiB, now and at its peak since the last reset.
function memory(pid) {
  const status = readFileSync(`/proc/${pid}/status`, 'utf8');
  const read = (key) => Number(status.match(new RegExp(`${key}:\\s+(\\d+)`))?.[1] ?? 0);
  return { rss: read('VmRSS'), hwm: read('VmHWM') };
}

// CPU time the host's threads have used, in seconds (user and system).
function cpuSeconds(pid) {
  const fields = readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ');
  const ticks = Number(fields[11]) + Number(fields[12]);  // utime and stime
  return ticks / Number(spawnSync('getconf', ['CLK_TCK']).stdout.toString());
}

// Runs `operation` and returns its time, how far the host's resident memory rose above
// what it held just before (the peak counter is reset first), and how many cores the
// host kept busy on average meanwhile (its CPU time over the time taken).
async function measured(host, operation) {
  writeFileSync(`/proc/${host.pid}/clear_refs`, '5');
  const idle = memory(host.pid).rss;
  const cpu = cpuSeconds(host.pid);
  const t = now();
  await operation();
  const ms = now() - t;
  return { ms, riseMiB: (memory(host.pid).hwm - idle) / 1024, cores: (cpuSeconds(host.pid) - cpu) / (ms / 1000) };
}

// One request on a connection of its own: the generation above keeps this process busy
// for longer than the host keeps an idle connection open.
function call(host, path, { method = 'GET', body } = {}) {
  return new Promise((resolve, reject) => {
    const req = request(host.origin + path, {
      method, agent: false, headers: { cookie: host.cookie, 'content-type': 'application/json' },
    }, (reply) => {
      let text = '';
      reply.on('data', (d) => (text += d));
      reply.on('end', () => (reply.statusCode === 200 ? resolve(JSON.parse(text))
        : reject(new Error(`${path}: ${reply.statusCode} ${text}`))));
    });
    req.on('error', reject);
    req.end(body);
  });
}

// Posts the archive as a restore form, streamed from the file as a browser would.
function uploadRestore(host, archive) {
  const boundary = `zkbench${Date.now()}`;
  const head = Buffer.from(`--${boundary}\r\nContent-Disposition: form-data; name="file"; filename="${basename(archive)}"\r\n` +
    'Content-Type: application/zip\r\n\r\n');
  const tail = Buffer.from(`\r\n--${boundary}--\r\n`);
  return new Promise((resolve, reject) => {
    const req = request(host.origin + '/api/restore', {
      method: 'POST',
      agent: false,
      headers: {
        cookie: host.cookie,
        'content-type': `multipart/form-data; boundary=${boundary}`,
        'content-length': head.length + statSync(archive).size + tail.length,
      },
    }, (reply) => {
      let text = '';
      reply.on('data', (d) => (text += d));
      reply.on('end', () => (reply.statusCode === 200 ? resolve() : reject(new Error(`restore: ${reply.statusCode} ${text}`))));
    });
    req.on('error', reject);
    req.write(head);
    const file = createReadStream(archive, { highWaterMark: MiB });
    file.on('error', reject);
    file.on('end', () => req.end(tail));
    file.pipe(req, { end: false });
  });
}

export default async function bench() {
  const started = now();
  let host;
  try {
    host = await startHost({ env: {} });
    // The start backup of a new office: out of the way before anything is measured.
    for (let i = 0; i < 500 && (await call(host, '/api/progress')).operation !== ''; i++) {
      await new Promise((r) => setTimeout(r, 20));
    }
    await call(host, '/api/backup-policy', { method: 'POST', body: '{"automatic":false,"keep":10}' });
    const generatedAt = now();
    generate(host.attachments, TOTAL, prng(20261216));
    const folderBytes = Number(spawnSync('du', ['-sb', host.attachments]).stdout.toString().split('\t')[0]);
    console.log(`   ${(folderBytes / MiB).toFixed(0)} MiB attachments folder generated in ${((now() - generatedAt) / 1000).toFixed(0)} s`);

    // --- backup ------------------------------------------------------------------------
    const loadAverage = loadavg().map((l) => l.toFixed(2)).join(' ');
    let archive;
    const backup = await measured(host, async () => {
      archive = localPath(host.home, (await call(host, '/api/backup', { method: 'POST' })).path);
    });
    const zipArchive = join(host.home, 'anchor.zip');
    const zipMs = runTool('zip', ['-r', '-q', zipArchive, 'zarto-data.json', 'attachments'], host.dataFolder);
    row('backup: zip -r -q time over ours (ms)', zipMs, backup.ms, 'ms', BACKUP_SPEEDUP, 'higher');
    console.log(`   backup kept ${backup.cores.toFixed(2)} of the ${availableParallelism()} cores busy on average` +
      ` (load average before: ${loadAverage})`);
    row('backup archive size vs zip (MiB)', statSync(archive).size / MiB, statSync(zipArchive).size / MiB, 'MiB', 1.02);
    rmSync(zipArchive);

    // --- restore -----------------------------------------------------------------------
    const unzipTarget = join(host.home, 'unzipped');
    const unzipMs = runTool('unzip', ['-q', '-o', archive, '-d', unzipTarget]);
    rmSync(unzipTarget, { recursive: true, force: true });
    const upload = await measured(host, () => uploadRestore(host, archive));
    const byName = await measured(host, () => call(host, '/api/backups/restore', {
      method: 'POST', body: JSON.stringify({ name: basename(archive) }),
    }));
    console.log(`   restore of a ${(statSync(archive).size / MiB).toFixed(0)} MiB archive`);
    row('restore through the route vs unzip -q -o (ms)', upload.ms, unzipMs, 'ms', 1.0);
    row('restore by name vs unzip -q -o (ms)', byName.ms, unzipMs, 'ms', 1.0);
    for (const [what, m, allowance] of [['backup', backup, BACKUP_RSS_ALLOWANCE_MIB],
      ['restore upload', upload, RESTORE_RSS_ALLOWANCE_MIB], ['restore by name', byName, RESTORE_RSS_ALLOWANCE_MIB]]) {
      row(`resident memory rise, ${what} (MiB)`, m.riseMiB, allowance, 'MiB', 1.0);
    }
  } finally {
    if (host) await host.stop().catch(() => host.kill());
    if (host) await removeHome(host.home);
    console.log(`   (${((now() - started) / 1000).toFixed(0)} s in all; the generated data is removed)`);
  }
}
