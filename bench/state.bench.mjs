// Loading and saving the database document at 1, 8 and 32 MiB, with one kept-alive
// HTTP client in this process for every side (so no program start is timed):
// GET /api/state against nginx serving the same file, and POST /api/state against the
// floor of a durable save over HTTP: bench/save_floor.cpp, which reads the same bytes
// from a warm loopback connection into a reused buffer, writes them to a temporary file
// in the data folder, flushes it, renames it into place and flushes the folder.
import { spawn, spawnSync } from 'node:child_process';
import { chmodSync, writeFileSync, mkdirSync } from 'node:fs';
import { mkdtemp, rm } from 'node:fs/promises';
import { createServer } from 'node:net';
import { Agent, request } from 'node:http';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { startHost, removeHome, sleep, repoRoot } from '../tests/http/harness.mjs';
import { now, row, runProgram as run } from './lib.mjs';

const MiB = 1 << 20;
const RUNS = 7;
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

const agent = new Agent({ keepAlive: true, maxSockets: 1 });

// One request on the kept-alive connection; the reply's body is read and dropped. A
// connection the server closed while it sat idle (its keep-alive limit) is replaced once.
function exchange(url, { method = 'GET', body, cookie } = {}, retried = false) {
  return new Promise((resolve, reject) => {
    const headers = cookie ? { cookie } : {};
    if (body) Object.assign(headers, { 'content-type': 'application/json', 'content-length': body.length });
    const req = request(url, { method, agent, headers }, (res) => {
      res.on('data', () => {});
      res.on('end', () => resolve(res.statusCode));
    });
    req.on('error', (error) => {
      const stale = req.reusedSocket && ['ECONNRESET', 'EPIPE'].includes(error.code);
      if (stale && !retried) resolve(exchange(url, { method, body, cookie }, true));
      else reject(error);
    });
    req.end(body);
  });
}

async function timed(fn) {
  const times = [];
  for (let i = 0; i < RUNS; i++) {
    const t = now();
    await fn();
    times.push(now() - t);
  }
  return median(times);
}

// A document of about `size` bytes shaped like the client's: records of Bengali text.
function makeDocument(size) {
  const record = (n) =>
    JSON.stringify({
      id: `m${n.toString(36)}`, name: 'মোঃ রফিকুল ইসলাম', mobile: '01711234567',
      address: 'গ্রাম: গোড়াই, উপজেলা: মির্জাপুর, জেলা: টাঙ্গাইল', deedValue: '1200000',
      createdAt: '2026-09-15T11:20:00.000Z',
    });
  const parts = [];
  let length = '{"schemaVersion":5,"clients":['.length + 2;
  for (let n = 0; ; n++) {
    const text = record(n);
    if (length + Buffer.byteLength(text) + 1 > size) break;
    parts.push(text);
    length += Buffer.byteLength(text) + 1;
  }
  return Buffer.from(`{"schemaVersion":5,"clients":[${parts.join(',')}]}`);
}

function freePort() {
  return new Promise((resolve) => {
    const server = createServer();
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

async function startNginx(root, scratch) {
  const port = await freePort();
  const config = join(scratch, 'nginx.conf');
  writeFileSync(
    config,
    `daemon off; worker_processes 1; pid ${scratch}/nginx.pid; error_log ${scratch}/error.log;
events { worker_connections 64; }
http { access_log off; sendfile on; tcp_nopush on;
  client_body_temp_path ${scratch}/body; proxy_temp_path ${scratch}/proxy;
  fastcgi_temp_path ${scratch}/fastcgi; uwsgi_temp_path ${scratch}/uwsgi; scgi_temp_path ${scratch}/scgi;
  types { application/json json; }
  server { listen 127.0.0.1:${port}; root ${root}; } }
`,
  );
  const child = spawn('nginx', ['-c', config, '-p', scratch], { stdio: 'ignore' });
  for (let i = 0; i < 100; i++) {
    try {
      await run('curl', ['-sS', '-o', '/dev/null', `http://127.0.0.1:${port}/doc.json`]);
      return { child, port };
    } catch {
      await sleep(50);
    }
  }
  child.kill();
  throw new Error('nginx did not start');
}

// The floor receiver, writing into `folder`; resolves once it listens.
function startFloor(folder) {
  const child = spawn(join(repoRoot, 'build', 'save-floor'), [folder], { stdio: ['ignore', 'pipe', 'inherit'] });
  return new Promise((resolve, reject) => {
    child.stdout.once('data', (line) => resolve({ child, port: Number(String(line).trim()) }));
    child.once('exit', (code) => reject(new Error(`save-floor exited with ${code}`)));
  });
}

export default async function bench() {
  const scratch = await mkdtemp(join(tmpdir(), 'zk-bench-state-'));
  // nginx's worker runs as an unprivileged user: it must be able to read the files.
  chmodSync(scratch, 0o755);
  const root = join(scratch, 'www');
  mkdirSync(root);
  let host;
  let nginx;
  let floorServer;
  try {
    host = await startHost();
    nginx = await startNginx(root, scratch);
    floorServer = await startFloor(host.dataFolder);
    for (const size of [1 * MiB, 8 * MiB, 32 * MiB]) {
      const doc = makeDocument(size - 64);
      writeFileSync(join(root, 'doc.json'), doc);

      const post = () =>
        exchange(`${host.origin}/api/state`, { method: 'POST', body: doc, cookie: host.cookie }).then(
          (code) => {
            if (code !== 204) throw new Error(`save answered ${code}`);
          },
        );
      const floor = () =>
        exchange(`http://127.0.0.1:${floorServer.port}/`, { method: 'POST', body: doc }).then((code) => {
          if (code !== 204) throw new Error(`the floor answered ${code}`);
        });
      const load = (url, cookie) => () =>
        exchange(url, { cookie }).then((code) => {
          if (code !== 200) throw new Error(`load answered ${code}`);
        });

      const label = `${size / MiB} MiB`;
      // Both connections warm before anything is timed.
      await post();
      await floor();
      const saveMs = await timed(post);
      const floorMs = await timed(floor);
      const loadMs = await timed(load(`${host.origin}/api/state`, host.cookie));
      const nginxMs = await timed(load(`http://127.0.0.1:${nginx.port}/doc.json`));
      row(`GET /api/state ${label} vs nginx`, loadMs, nginxMs, 'ms', 1.5);
      row(`POST /api/state ${label} vs floor receiver`, saveMs, floorMs, 'ms', 1.3);
    }
    spawnSync('rm', ['-f', join(host.dataFolder, 'floor.json')]);
  } finally {
    nginx?.child.kill();
    floorServer?.child.kill();
    if (host) {
      await host.stop();
      await removeHome(host.home);
    }
    await rm(scratch, { recursive: true, force: true });
  }
}
