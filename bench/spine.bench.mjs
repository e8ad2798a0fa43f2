// The host's start and its static file serving, side by side with Debian's nginx
// serving the same files on loopback.
import { execFileSync, spawn } from 'node:child_process';
import { connect } from 'node:net';
import { mkdtempSync, rmSync, writeFileSync, mkdirSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { startHost, removeHome, environment, repoRoot, sleep } from '../tests/http/harness.mjs';
import { median as medianTime, memoryOf, now, row } from './lib.mjs';

const NGINX_PORT = 18473;

function startNginx(root) {
  const dir = mkdtempSync(join(tmpdir(), 'zk-nginx-'));
  mkdirSync(join(dir, 'logs'));
  writeFileSync(
    join(dir, 'nginx.conf'),
    `worker_processes 1; pid ${dir}/nginx.pid; error_log ${dir}/logs/error.log;
     events { worker_connections 1024; }
     http { access_log off; include /etc/nginx/mime.types;
            client_body_temp_path ${dir}; proxy_temp_path ${dir}; fastcgi_temp_path ${dir};
            uwsgi_temp_path ${dir}; scgi_temp_path ${dir};
            server { listen 127.0.0.1:${NGINX_PORT}; root ${root};
                     add_header Cache-Control no-store; } }`,
  );
  const child = spawn('/usr/sbin/nginx', ['-p', dir, '-c', join(dir, 'nginx.conf'), '-g', 'daemon off;'], {
    stdio: 'ignore',
  });
  return { child, dir };
}

// Time until a GET / on the port is answered, polling from the moment of exec.
async function firstAnswer(port, started) {
  for (;;) {
    const ok = await new Promise((resolve) => {
      const socket = connect(port, '127.0.0.1');
      socket.on('error', () => resolve(false));
      socket.on('close', () => resolve(false));
      socket.on('connect', () => socket.write(`GET / HTTP/1.1\r\nHost: 127.0.0.1:${port}\r\nConnection: close\r\n\r\n`));
      socket.on('data', () => {
        socket.destroy();
        resolve(true);
      });
    });
    if (ok) return now() - started;
    await sleep(1);
  }
}

function wrk(url, headers = []) {
  const extra = headers.flatMap((h) => ['-H', h]);
  const out = execFileSync('wrk', ['-t2', '-c16', '-d5s', ...extra, url], { encoding: 'utf8' });
  return Number(out.match(/Requests\/sec:\s+([\d.]+)/)[1]);
}

export default async function run() {
  // A first run installs the program and remembers its port; later starts reuse it.
  const first = await startHost();
  const { home, port } = first;
  await first.stop();

  const ourStarts = [];
  const nginxStarts = [];
  for (let i = 0; i < 5; i++) {
    let t = now();
    const ours = spawn(first.installed, [], { env: environment(home), cwd: home, stdio: 'ignore' });
    ourStarts.push(await firstAnswer(port, t));
    writeFileSync(join(home, 'browser', 'quit'), '');
    await new Promise((r) => ours.on('exit', r));
    rmSync(join(home, 'browser', 'launch.json'), { force: true });

    t = now();
    const nginx = startNginx(join(repoRoot, 'web'));
    nginxStarts.push(await firstAnswer(NGINX_PORT, t));
    nginx.child.kill('SIGQUIT');
    await new Promise((r) => nginx.child.on('exit', r));
    rmSync(nginx.dir, { recursive: true, force: true });
  }
  const median = (xs) => xs.sort((a, b) => a - b)[Math.floor(xs.length / 2)];
  row('exec until the first GET / is answered', median(ourStarts), median(nginxStarts), 'ms', 2);

  const host = await startHost({ home, direct: true });

  // A second start while the host runs, until it has given up; against flock(1)
  // refusing a lock that another process holds, the least such a refusal takes.
  const lock = join(home, 'bench.lock');
  const holder = spawn('flock', [lock, 'sleep', '600'], { stdio: 'ignore' });
  await sleep(200);
  const exited = (child) => new Promise((r) => child.on('exit', r));
  const secondStart = await medianTime(() => exited(spawn(first.installed, [], { env: environment(home), cwd: home, stdio: 'ignore' })));
  const lockRefused = await medianTime(() => exited(spawn('flock', ['-n', lock, 'true'], { stdio: 'ignore' })));
  row('a second start, until it has given up', secondStart, lockRefused, 'ms', 5);
  holder.kill();

  await sleep(1000);
  const idle = memoryOf(host.pid);
  const nginx = startNginx(join(repoRoot, 'web'));
  await firstAnswer(NGINX_PORT, now());
  const oursRps = wrk(`${host.origin}/app.js`);
  const nginxRps = wrk(`http://127.0.0.1:${NGINX_PORT}/app.js`);
  row('GET /app.js, wrk 16 connections', oursRps, nginxRps, 'req/s', 0.7, 'higher');
  // Every request on a connection of its own: what accepting costs, the check of who
  // is calling included.
  const close = ['Connection: close'];
  const oursNew = wrk(`${host.origin}/app.js`, close);
  const nginxNew = wrk(`http://127.0.0.1:${NGINX_PORT}/app.js`, close);
  row('GET /app.js, a new connection each', oursNew, nginxNew, 'req/s', 0.3, 'higher');
  console.log(`   peak resident memory while idle              ${(idle.hwm / 1024).toFixed(1)} MiB  (target <= 10 MiB) ${idle.hwm <= 10240 ? 'ok' : 'MISSED'}`);
  nginx.child.kill('SIGQUIT');
  const nginxStopped = now();
  await new Promise((r) => nginx.child.on('exit', r));
  const nginxStop = now() - nginxStopped;
  // From the app window closing to the program's exit, against nginx's graceful stop.
  row('exit after the app window closes', await host.stop(), nginxStop, 'ms', 5);
  await removeHome(home);
}
