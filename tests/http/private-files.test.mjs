// The office's records are the user's alone on a shared Linux machine: the folders the
// host keeps them in admit nobody else and every file it writes is readable by its
// owner only, whatever the umask; the instance marker is never put where another user
// could create it first.
import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, readdirSync, statSync } from 'node:fs';
import { basename, join } from 'node:path';
import {
  startHost, removeHome, makeHome, folders, run, isWindows, alive, pidsOf,
} from './harness.mjs';

const linuxOnly = { skip: isWindows && 'Windows has no permission bits to check' };
const LOCK_NAME = 'QuendroSoft_ZartoKelpinPro_SingleInstance.lock';

const modeOf = (path) => (statSync(path).mode & 0o7777).toString(8);

// Every folder and file from `root` down as "path: mode" lines, beside the mode each
// should have: 0700 for folders and the program, 0600 for every other file.
function modes(root) {
  const seen = [];
  const wanted = [];
  const walk = (path, isFolder) => {
    seen.push(`${path}: ${modeOf(path)}`);
    wanted.push(`${path}: ${isFolder || path.endsWith('/Zarto-Kelpin-Pro') ? '700' : '600'}`);
    if (!isFolder) return;
    for (const entry of readdirSync(path, { withFileTypes: true })) {
      walk(join(path, entry.name), entry.isDirectory());
    }
  };
  walk(root, true);
  return { seen, wanted };
}

describe('private files', linuxOnly, () => {
  test('with umask 022 the host keeps folders at 0700 and files at 0600', async () => {
    const previous = process.umask(0o022);
    const home = await makeHome();
    let host;
    try {
      // A data folder left open by an earlier version is narrowed too.
      mkdirSync(folders(home).dataFolder, { recursive: true, mode: 0o755 });
      host = await startHost({ home });
      let reply = await host.api('/api/state', { method: 'POST', body: '{"clients":[{"id":"c1"}]}' });
      assert.equal(reply.status, 204);
      const form = new FormData();
      form.append('file', new Blob(['%PDF-1.4 deed']), 'deed.pdf');
      reply = await host.api('/api/attachment', { method: 'POST', body: form });
      assert.equal(reply.status, 200);
      reply = await host.api('/api/backup', { method: 'POST' });
      assert.equal(reply.status, 200);
      const archive = (await reply.json()).path;
      const restoreForm = new FormData();
      restoreForm.append('file', new Blob([readFileSync(archive)]), 'backup.zip');
      reply = await host.api('/api/restore', { method: 'POST', body: restoreForm });
      assert.equal(reply.status, 200, await reply.clone().text());

      const backups = join(home, 'Documents', 'Zarto-Kelpin-Backups');
      assert.equal(readdirSync(host.attachments).length, 1, 'the restored attachment');
      // Ours, and the automatic one taken at start.
      assert.ok(readdirSync(backups).includes(basename(archive)), 'the archive');
      for (const root of [host.dataFolder, backups]) {
        const { seen, wanted } = modes(root);
        assert.deepEqual(seen, wanted);
      }

      // The desktop entries are the user's too; the one on the desktop must stay
      // executable by its owner to be started from there.
      assert.equal(modeOf(join(home, '.local', 'share', 'applications', 'zarto-kelpin.desktop')), '600');
      assert.equal(modeOf(join(home, 'Desktop', 'zarto-kelpin.desktop')), '700');
    } finally {
      process.umask(previous);
      await host?.stop().catch(() => host.kill());
      await removeHome(home);
    }
  });

  // A held lock makes flock give up with the status asked for.
  const lockHeld = (path) => spawnSync('flock', ['-n', '-E', '99', path, 'true']).status === 99;

  for (const [what, runtime] of [
    ['unset', undefined],
    ['naming a folder that does not exist', '/nonexistent/zk-runtime'],
  ]) {
    test(`with XDG_RUNTIME_DIR ${what} the instance marker lives in the data folder`, async () => {
      const home = await makeHome();
      const host = await startHost({ home, env: { XDG_RUNTIME_DIR: runtime } });
      try {
        const lock = join(host.dataFolder, LOCK_NAME);
        assert.ok(lockHeld(lock), 'the running host holds the marker');
        assert.equal(modeOf(lock), '600');
        assert.ok(!existsSync(join(home, 'run', LOCK_NAME)));
        // It still keeps a second start out.
        const second = await run(host.installed, [], { env: host.env, cwd: home }).exited;
        assert.equal(second.code, 0);
        assert.ok(alive(host.pid));
        assert.deepEqual(pidsOf(host.installed), [host.pid]);
      } finally {
        await host.stop().catch(() => host.kill());
        await removeHome(home);
      }
    });
  }
});
