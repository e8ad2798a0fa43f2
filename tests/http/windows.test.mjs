// What only the Windows build shows: backslash paths, shortcut files, the instance
// mutex, the branch choice without regard to letter case, Bengali file names through
// UTF-16, and saves that a concurrent load never makes fail. Runs under Wine when
// ZK_BIN names the .exe; skipped for the Linux build.
import { test, describe, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readFileSync, readdirSync, statSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { spawn, spawnSync } from 'node:child_process';
import {
  startHost, removeHome, run, readLaunch, isWindows, nativePath, alive, waitFor, makeHome,
  folders, environment, programPath, pidsOf,
} from './harness.mjs';

const windowsOnly = { skip: isWindows ? false : 'Windows build only (ZK_BIN=...exe)' };

// "দলিল নকল.pdf" (deed copy): Bengali, a blank and an extension.
const bengaliName = 'দলিল নকল.pdf';

describe('Windows desktop integration', windowsOnly, () => {
  let host;
  before(async () => {
    host = await startHost();
  });
  after(async () => {
    await host?.stop().catch(() => host.kill());
    if (host) await removeHome(host.home);
  });

  test('meta and the app window use the Windows paths of the data folder', async () => {
    const native = nativePath(host.home, host.dataFolder);
    assert.match(native, /^C:\\users\\[^\\]+\\AppData\\Local\\QuendroSoft\\ZartoKelpin$/);
    const meta = await (await host.api('/api/meta')).json();
    assert.deepEqual(meta, { platform: 'windows', userData: native, version: '5.0.0' });
    assert.equal(host.launch.cwd, native);
    assert.ok(host.launch.argv.includes(`--user-data-dir=${native}\\BrowserProfile`));
    // The stand-in browser was found at the per-user Chrome place.
    assert.match(host.launch.program, /\\Google\\Chrome\\Application\\chrome\.exe$/i);
  });

  test('both shortcuts point at the installed copy with folder, description and icon', () => {
    const installed = nativePath(host.home, host.installed);
    const icon = nativePath(host.home, join(host.dataFolder, 'ZartoKelpin.ico'));
    const utf16 = (text) => Buffer.from(text, 'utf16le');
    for (const link of [
      join(host.home, 'Desktop', 'Zarto Kelpin.lnk'),
      join(host.home, 'AppData', 'Roaming', 'Microsoft', 'Windows', 'Start Menu', 'Programs',
        'Zarto Kelpin.lnk'),
    ]) {
      const bytes = readFileSync(link);
      assert.equal(bytes.readUInt32LE(0), 0x4c, `${link} is a shell link`);
      assert.ok(bytes.includes(Buffer.from(installed, 'latin1')) || bytes.includes(utf16(installed)),
        `${link} targets the installed copy`);
      assert.ok(bytes.includes(utf16(nativePath(host.home, host.dataFolder))), 'working folder');
      assert.ok(bytes.includes(utf16('QuendroSoft Zarto Kelpin')), 'description');
      assert.ok(bytes.includes(utf16(icon)), 'icon location');
    }
  });

  test('a second start in the same session exits at once; the first keeps running', async () => {
    const before = readFileSync(join(host.home, 'browser', 'launch.json'), 'utf8');
    const second = await run(host.installed, [], { env: host.env, cwd: host.home }).exited;
    assert.equal(second.code, 0);
    assert.equal(readFileSync(join(host.home, 'browser', 'launch.json'), 'utf8'), before);
    assert.ok(!existsSync(host.installed + '.new'), 'the second start did not try to install');
    assert.ok(alive(host.pid));
    assert.equal((await host.api('/api/meta')).status, 200);
  });

  test('a newer copy started while the host runs cannot replace it and leaves it be', async () => {
    const installedBefore = readFileSync(host.installed);
    const launchBefore = readFileSync(join(host.home, 'browser', 'launch.json'), 'utf8');
    // Another build, saved under a browser's name for a second download.
    const newer = Buffer.concat([readFileSync(programPath), Buffer.from('\nnewer build\n')]);
    const download = join(host.home, 'Zarto-Kelpin-Pro (1).exe');
    writeFileSync(download, newer);
    const result = await run(download, [], { env: host.env, cwd: host.home }).exited;
    assert.equal(result.code, 0);
    // The running program cannot be replaced: the copy stays beside it for the next try.
    assert.deepEqual(readFileSync(host.installed), installedBefore);
    assert.deepEqual(readFileSync(host.installed + '.new'), newer);
    assert.deepEqual(pidsOf(host.installed), [host.pid]);
    assert.equal(readFileSync(join(host.home, 'browser', 'launch.json'), 'utf8'), launchBefore);
    assert.equal((await host.api('/api/meta')).status, 200);
  });

  test('a Bengali upload name is stored under that name and opened again', async () => {
    const content = Buffer.from('%PDF-1.4 দলিল\n');
    const form = new FormData();
    form.append('file', new Blob([content], { type: 'application/pdf' }), bengaliName);
    const reply = await host.api('/api/attachment', { method: 'POST', body: form });
    assert.equal(reply.status, 200);
    const body = await reply.json();
    assert.equal(body.fileName, bengaliName);
    assert.equal(body.storedPath, `att:${body.id}-${bengaliName}`);
    const stored = join(host.attachments, `${body.id}-${bengaliName}`);
    assert.deepEqual(readdirSync(host.attachments).filter((n) => n.startsWith(body.id)),
      [`${body.id}-${bengaliName}`]);
    assert.deepEqual(readFileSync(stored), content);

    const token = encodeURIComponent(body.storedPath);
    const opened = await host.api(`/api/attachment/open?token=${token}`);
    assert.equal(opened.status, 200);
    assert.deepEqual(Buffer.from(await opened.arrayBuffer()), content);

    const removed = await host.api(`/api/attachment?token=${token}`, { method: 'DELETE' });
    assert.ok(removed.status < 300, `delete answered ${removed.status}`);
    assert.ok(!existsSync(stored));
  });

  test('loads running while saves replace the data file never make a save fail', async () => {
    // Large enough that reading it takes a while, so loads overlap the renames.
    const documentFor = (n) =>
      JSON.stringify({ clients: [{ id: String(n), note: 'ক'.repeat(300000) }], round: n });
    const saved = new Set();
    const failures = [];
    for (let round = 0; round < 12; round++) {
      const text = documentFor(round);
      saved.add(text);
      const loads = Array.from({ length: 4 }, () => host.api('/api/state').then(async (r) => ({
        status: r.status, text: await r.text(),
      })));
      const save = await host.api('/api/state', { method: 'POST', body: text });
      if (save.status !== 204) failures.push(`save ${round}: ${save.status} ${await save.text()}`);
      for (const load of await Promise.all(loads)) {
        if (load.status !== 200) failures.push(`load: ${load.status} ${load.text}`);
        else if (round > 0 && !saved.has(load.text)) failures.push('a load saw a torn document');
      }
    }
    assert.deepEqual(failures, []);
    assert.equal(readFileSync(host.dataFile, 'utf8'), documentFor(11));
    assert.ok(!existsSync(host.dataFile + '.tmp'));
  });
});

describe('Windows branch choice', windowsOnly, () => {
  test('started by its installed path in other letter case, it runs instead of installing', async () => {
    const first = await startHost();
    try {
      await first.stop();
      const installedBefore = statSync(first.installed).mtimeMs;
      const shouting = nativePath(first.home, first.installed).toUpperCase();
      const again = run('wine', [shouting], { env: first.env, cwd: first.home });
      const launch = await waitFor(() => {
        const l = readLaunch(first.home);
        return l && l.argv[0] !== first.launch.argv[0] ? l : null;
      }, { what: 'the app window of the second run' });
      assert.equal(launch.cwd.toLowerCase(), nativePath(first.home, first.dataFolder).toLowerCase());
      assert.equal(statSync(first.installed).mtimeMs, installedBefore, 'no new copy was installed');
      assert.ok(!existsSync(first.installed + '.new'));
      writeFileSync(join(first.home, 'browser', 'quit'), '');
      assert.equal((await again.exited).code, 0);
    } finally {
      first.kill();
      await removeHome(first.home);
    }
  });
});

// A virtual display of its own, numbered by the X server itself.
function startDisplay() {
  const server = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1280x800x24', '-nolisten', 'tcp'],
    { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] });
  const display = new Promise((resolve, reject) => {
    let text = '';
    server.stdio[3].on('data', (d) => {
      text += d;
      if (text.includes('\n')) resolve(':' + text.trim());
    });
    server.on('exit', () => reject(new Error('Xvfb ended')));
  });
  return { server, display };
}

// The argument vectors of the processes running in a Wine prefix.
function commandLinesIn(prefix) {
  const found = [];
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const environ = readFileSync(`/proc/${entry}/environ`, 'latin1').split('\0');
      if (!environ.includes(`WINEPREFIX=${prefix}`)) continue;
      found.push(readFileSync(`/proc/${entry}/cmdline`, 'utf8').split('\0').filter(Boolean));
    } catch {}
  }
  return found;
}

const windowsNamed = (display, title) =>
  spawnSync('xdotool', ['search', '--name', `^${title}$`], { env: { DISPLAY: display }, encoding: 'utf8' })
    .stdout.split('\n').filter(Boolean);

describe('Windows display', windowsOnly, () => {
  test('the app window is centred in the work area; the explorer shows the data folder', async () => {
    // Wine's work area on a bare 1280 x 800 display is the whole screen.
    const { server, display } = startDisplay();
    let host;
    try {
      host = await startHost({ env: { DISPLAY: await display } });
      assert.equal(host.launch.argv.at(-2), '--window-size=940,690');
      assert.equal(host.launch.argv.at(-1), '--window-position=170,55');

      // The data folder is shown by the system's explorer, given as its one argument.
      const reply = await host.api('/api/open-data', { method: 'POST' });
      assert.deepEqual(await reply.json(), { ok: true });
      const wanted = nativePath(host.home, host.dataFolder);
      await waitFor(() => commandLinesIn(host.env.WINEPREFIX).some((argv) =>
        /\\explorer\.exe$/i.test(argv[0]) && argv.length === 2 && argv[1] === wanted),
      { what: 'the explorer showing the data folder' });
      await host.stop();
    } finally {
      host?.kill();
      if (host) await removeHome(host.home);
      server.kill();
    }
  });
});

describe('Windows run-error box', windowsOnly, () => {
  test('without a browser a box with the error waits for the user; a start meanwhile is refused', async () => {
    // Wine without a display returns from MessageBoxW at once, so this run gets one.
    const { server, display: displayPromise } = startDisplay();
    const home = await makeHome();
    try {
      const display = await displayPromise;
      const f = folders(home);
      const env = { ...environment(home), DISPLAY: display };
      const install = await run(programPath, [], { env, cwd: home }).exited;
      assert.equal(install.code, 0);
      const [box] = await waitFor(() => {
        const found = windowsNamed(display, 'QuendroSoft Zarto Kelpin');
        return found.length ? found : null;
      }, { what: 'the run-error box' });
      const [pid] = pidsOf(f.installed);
      assert.ok(pid && alive(pid), 'the run waits while the box is open');
      assert.equal(readLaunch(home), null);

      const second = await run(f.installed, [], { env, cwd: home }).exited;
      assert.equal(second.code, 0);
      assert.equal(windowsNamed(display, 'QuendroSoft Zarto Kelpin').length, 1, 'no second box');

      spawnSync('xdotool', ['windowfocus', '--sync', box], { env: { DISPLAY: display } });
      spawnSync('xdotool', ['key', 'Return'], { env: { DISPLAY: display } });
      await waitFor(() => !alive(pid), { what: 'the program to exit after the box' });
    } finally {
      server.kill();
      await removeHome(home);
    }
  });
});
