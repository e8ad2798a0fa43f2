// Operations that fail, driven through the browser client against the real program in
// desktop mode and in browser mode (?web=1): each must end in a failure message, and
// what was stored must be exactly as it was before.
import { test, describe, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, renameSync, rmSync, writeFileSync } from 'node:fs';
import { connect } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { listing, localPath, removeHome, startHost } from '../http/harness.mjs';
import { launchBrowser, recordToasts, toastMark, toastsSince, waitForToast, watchErrors } from './helpers.mjs';

const SESSION = { mobile: '01711000000', name: 'পরীক্ষক' };
const STATE_KEY = 'zarto_kelpin_browser_state_v5';

let host;
let browser;
let scratch;

before(async () => {
  host = await startHost();
  browser = await launchBrowser();
  scratch = mkdtempSync(join(tmpdir(), 'zk-failures-'));
});

after(async () => {
  await browser?.close();
  await host?.stop().catch(() => host.kill());
  if (host) await removeHome(host.home);
  rmSync(scratch, { recursive: true, force: true });
});

// The client, signed in, in one mode. `stored()` is what that mode keeps: every file of
// the data folder (desktop) or the stored document's text (browser).
async function openApp(mode) {
  const context = await browser.newContext({ viewport: { width: 1100, height: 800 } });
  await context.addInitScript((s) => sessionStorage.setItem('zarto_kelpin_session_v4', JSON.stringify(s)), SESSION);
  const page = watchErrors(await context.newPage());
  await recordToasts(page);
  page.on('dialog', (d) => d.accept());
  await page.goto(mode === 'desktop' ? host.url : `${host.origin}/?web=1`);
  await page.waitForSelector('#app:not(.hidden)');
  if (mode === 'browser') await page.evaluate(async () => zartoAPI.save(await zartoAPI.load()));
  const stored = mode === 'desktop'
    ? async () => listing(host.dataFolder)
    : () => page.evaluate((k) => localStorage.getItem(k), STATE_KEY);
  return { context, page, stored };
}

// Waits for a failure message shown after the toast mark `mark` that matches `pattern`,
// and returns its text.
async function failureShown(page, mark, pattern) {
  return (await waitForToast(page, mark, { pattern, bad: true })).text;
}

async function restoreFile(page, path) {
  await page.click('#nav [data-nav="settings"]');
  const [chooser] = await Promise.all([page.waitForEvent('filechooser'), page.click('[data-restore]')]);
  await chooser.setFiles(path);
}

async function addTax(page) {
  await page.click('#nav [data-nav="taxes"]');
  await page.click('#content [data-add="taxes"]');
  await page.fill('#recordForm [name="owner"]', 'যা রাখা যায়নি');
  await page.fill('#recordForm [name="year"]', '১৪৩৫');
  await page.click('#recordForm button[type=submit]');
}

// A backup of the program's own, cut short: a damaged ZIP.
async function damagedZip() {
  const reply = await host.api('/api/backup', { method: 'POST' });
  assert.equal(reply.status, 200);
  const archive = readFileSync(localPath(host.home, (await reply.json()).path));
  const path = join(scratch, 'damaged.zip');
  writeFileSync(path, archive.subarray(0, archive.length - 40));
  return path;
}

for (const mode of ['desktop', 'browser']) {
  describe(`${mode} mode`, () => {
    test('a restore of a JSON file that is no object, or of a damaged ZIP, is refused', async () => {
      const { context, page, stored } = await openApp(mode);
      try {
        const cases = [
          // The host's reason is shown in the page's language.
          ['an array', '[{"clients":[{"id":"x"}]}]', mode === 'desktop' ? /JSON object নয়/ : /not a JSON object/],
          ['null', 'null', mode === 'desktop' ? /JSON object নয়/ : /not a JSON object/],
          ['a damaged ZIP', await damagedZip(), mode === 'desktop' ? /ZIP/ : /not valid JSON/],
        ];
        for (const [what, content, message] of cases) {
          const path = content.endsWith('.zip') ? content : join(scratch, 'backup.json');
          if (path !== content) writeFileSync(path, content);
          const before = await stored();
          const mark = await toastMark(page);
          // Desktop mode uploads the file; the host's answer ends the restore.
          const answered = mode === 'desktop' &&
            page.waitForResponse((r) => r.url().endsWith('/api/restore') && r.request().method() === 'POST');
          await restoreFile(page, path);
          await answered;
          assert.match(await failureShown(page, mark, message), /^ব্যর্থ হয়েছে: /, what);
          assert.deepEqual(await stored(), before, what);
          assert.deepEqual((await toastsSince(page, mark)).filter((t) => !t.bad), [], `${what}: no success shown`);
        }
      } finally {
        await context.close();
      }
    });
  });
}

describe('saves that fail', () => {
  test('desktop mode: a save the host answers with 500', async () => {
    const { context, page, stored } = await openApp('desktop');
    const aside = host.dataFile + '.aside';
    const putBack = () => {
      rmSync(host.dataFile, { recursive: true, force: true });
      renameSync(aside, host.dataFile);
    };
    try {
      const before = await stored();
      // A folder in the data file's place: the host receives the save but cannot put it there.
      renameSync(host.dataFile, aside);
      mkdirSync(host.dataFile);
      writeFileSync(join(host.dataFile, 'keep'), '');
      // A save of the changed members finds no data file of the version the page read and
      // is refused (409); the whole document follows, and it is the one that fails.
      const reply = page.waitForResponse((r) => r.url().endsWith('/api/state') && r.request().method() === 'POST' && r.status() !== 409);
      const mark = await toastMark(page);
      await addTax(page);
      assert.equal((await reply).status(), 500);
      await failureShown(page, mark, /^ব্যর্থ হয়েছে: /);
      assert.ok(await page.isVisible('#recordForm'), 'the form stays open with what was typed');
      putBack();
      assert.deepEqual(await stored(), before, 'no file left behind, the data file as it was');
    } finally {
      if (existsSync(aside)) putBack();
      await context.close();
    }
  });

  test('desktop mode: a save cut off mid-body', async () => {
    const { context, page, stored } = await openApp('desktop');
    try {
      const before = await stored();
      // The page's save reaches the host with only half of its body, then the
      // connection breaks; the host's answer (or its closing) shows it is done with it.
      const answers = [];
      await page.route('**/api/state', async (route) => {
        if (route.request().method() !== 'POST') return route.continue();
        answers.push(await sendHalf(route.request().postDataBuffer()));
        await route.abort('connectionreset');
      });
      const mark = await toastMark(page);
      await addTax(page);
      await failureShown(page, mark, /Failed to fetch/);
      assert.equal(answers.length, 1);
      assert.match(answers[0], /^HTTP\/1\.1 400 /);
      assert.deepEqual(await stored(), before);
    } finally {
      await context.close();
    }
  });

  test('browser mode: a save the browser storage has no room for', async () => {
    const { context, page, stored } = await openApp('browser');
    try {
      const before = await stored();
      // Fill the origin's storage to the last character it takes.
      await page.evaluate(() => {
        for (let size = 1 << 20, n = 0; size >= 1; ) {
          try {
            localStorage.setItem(`filler-${n++}`, 'x'.repeat(size));
          } catch {
            size >>= 1;
          }
        }
      });
      const mark = await toastMark(page);
      await addTax(page);
      await failureShown(page, mark, /ব্রাউজারের স্টোরেজ পূর্ণ/);
      assert.equal(await stored(), before);
      assert.ok(await page.isVisible('#recordForm'), 'the form stays open with what was typed');
    } finally {
      await context.close();
    }
  });
});

// Sends a save with its full length announced but only half of `body`, then ends the
// stream; resolves with whatever the host sent until it closed the connection.
function sendHalf(body) {
  return new Promise((resolve) => {
    let answer = '';
    const socket = connect(host.port, '127.0.0.1', () => {
      socket.write(
        `POST /api/state HTTP/1.1\r\nHost: 127.0.0.1:${host.port}\r\nCookie: ${host.cookie}\r\n` +
          `Content-Type: application/json\r\nContent-Length: ${body.length}\r\n\r\n`,
      );
      socket.end(body.subarray(0, body.length >> 1));
    });
    socket.on('data', (d) => (answer += d));
    socket.on('error', () => {});
    socket.on('close', () => resolve(answer));
  });
}
