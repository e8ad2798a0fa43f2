// The settings page's backup folder tools in a real browser against the real program:
// the list of archives with a restore button each, and the progress shown on the busy
// button while a long backup runs.
import { test, describe, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { randomBytes } from 'node:crypto';
import { mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { basename, join } from 'node:path';
import { startHost, removeHome, waitFor, localPath } from '../http/harness.mjs';
import { cancelled, launchBrowser, recordToasts, toastMark, waitForToast, withSourceModules } from './helpers.mjs';

const SESSION = { mobile: '01711000000', name: 'পরীক্ষক' };

let browser;
let host;

before(async () => {
  browser = withSourceModules(await launchBrowser());
  host = await startHost();
  // The start backup of a new office comes first; the tests count on a quiet folder.
  await waitFor(async () => (await (await host.api('/api/backups')).json()).backups.length > 0);
  await waitFor(async () => (await (await host.api('/api/progress')).json()).operation === '');
});

after(async () => {
  await browser?.close();
  if (host) {
    await host.stop().catch(() => host.kill());
    await removeHome(host.home);
  }
});

const docWith = (name) => JSON.stringify({
  clients: [{ id: 'c1', name }], settings: { language: 'bn' }, audit: [],
});

async function store(text) {
  const reply = await host.api('/api/state', { method: 'POST', headers: { 'content-type': 'application/json' }, body: text });
  assert.equal(reply.status, 204);
}

async function backupNow() {
  const reply = await host.api('/api/backup', { method: 'POST' });
  assert.equal(reply.status, 200);
  return localPath(host.home, (await reply.json()).path);
}

// The client signed in on its settings page; dialogs are answered from `page.answers`.
async function openSettings() {
  const context = await browser.newContext({ viewport: { width: 1100, height: 900 } });
  await context.addInitScript((s) => sessionStorage.setItem('zarto_kelpin_session_v4', JSON.stringify(s)), SESSION);
  const page = await context.newPage();
  await recordToasts(page);
  page.answers = [];
  page.dialogs = [];
  page.on('dialog', async (d) => {
    page.dialogs.push(d.message());
    if (page.answers.shift()) await d.accept();
    else await d.dismiss();
  });
  await page.goto(host.url);
  await page.waitForSelector('#app:not(.hidden) #content .dashboard-heading');
  await page.click('#nav [data-nav="settings"]');
  return { context, page };
}

describe('backup folder on the settings page', () => {
  test('the list shows each archive and restores the one chosen', async () => {
    const kept = docWith('আগের ক্লায়েন্ট');
    await store(kept);
    const archive = basename(await backupNow());
    const current = docWith('নতুন ক্লায়েন্ট');
    await store(current);
    const { context, page } = await openSettings();
    try {
      const row = page.locator(`#backupList tr:has([data-restore-named="${archive}"])`);
      await row.waitFor();
      assert.match(await row.textContent(), /নিজে/, 'a manual archive is marked as such');
      assert.match(await page.locator('#backupList').textContent(), /স্বয়ংক্রিয়/, 'the start backup is listed as automatic');
      const newest = (await (await host.api('/api/backups')).json()).backups[0];
      // The newest archive's moment: the date as everywhere, a 24-hour time, Bengali digits.
      const last = await page.locator('#lastBackup').textContent();
      assert.equal(last, await page.evaluate(async (iso) => (await import('./ui/format.js')).dateTimeFmt(iso), newest.modified));
      assert.match(last, /^[০-৯]{2}\/[০-৯]{2}\/[০-৯]{4}, [০-৯]{2}:[০-৯]{2}:[০-৯]{2}$/);

      // Cancelled: nothing happens.
      page.answers = [false];
      await cancelled(page, `[data-restore-named="${archive}"]`);
      assert.equal(readFileSync(host.dataFile, 'utf8'), current);

      page.answers = [true];
      const mark = await toastMark(page);
      await row.locator('button').click();
      await waitForToast(page, mark, { prefix: 'ব্যাকআপ রিস্টোর হয়েছে' });
      assert.equal(readFileSync(host.dataFile, 'utf8'), kept);
      assert.equal(page.dialogs.length, 2);
      await page.click('#nav [data-nav="clients"]');
      await page.waitForSelector('#content:has-text("আগের ক্লায়েন্ট")');
    } finally {
      await context.close();
    }
  });

  test('the automatic backup policy is shown and saved', async () => {
    const { context, page } = await openSettings();
    try {
      // The fields are filled once the host has answered with the policy.
      await page.waitForFunction(() => (document.querySelector('#backupKeep')?.value ?? '') !== '');
      assert.equal(await page.inputValue('#backupKeep'), '10');
      assert.equal(await page.isChecked('#autoBackup'), true);
      await page.uncheck('#autoBackup');
      await page.fill('#backupKeep', '4');
      let mark = await toastMark(page);
      await page.click('[data-save-policy]');
      await waitForToast(page, mark, { prefix: 'ব্যাকআপ নীতি সংরক্ষণ হয়েছে' });
      assert.deepEqual(await (await host.api('/api/backup-policy')).json(), { automatic: false, keep: 4 });
      // An impossible count is refused by the host and shown as a failure.
      await page.fill('#backupKeep', '500');
      mark = await toastMark(page);
      await page.click('[data-save-policy]');
      await waitForToast(page, mark, { bad: true });
      assert.deepEqual(await (await host.api('/api/backup-policy')).json(), { automatic: false, keep: 4 });
    } finally {
      await context.close();
    }
  });

  test('a long backup shows its progress on the busy button', async () => {
    mkdirSync(host.attachments, { recursive: true });
    // Hex text: it compresses, so the backup has real work on every byte. Random bytes are
    // stored as they are, and on a fast machine that is done before the first reading.
    for (let i = 0; i < 6; i++) writeFileSync(join(host.attachments, `scan-${i}.txt`), randomBytes(32 << 20).toString('hex'));
    const { context, page } = await openSettings();
    try {
      const mark = await toastMark(page);
      // However long the backup takes on a busy machine: a backup that never ends fails
      // the test file by its timeout.
      const done = page.waitForResponse((r) => r.url().endsWith('/api/backup'), { timeout: 0 });
      await page.click('[data-backup]');
      // The bar and the button's text are read together the moment the bar is there: the
      // backup may end right after.
      const bar = page.waitForFunction(() => {
        const button = document.querySelector('[data-backup]');
        const progress = button?.querySelector('progress');
        return progress && { value: Number(progress.getAttribute('value')), text: button.textContent };
      }, null, { timeout: 0 }).then((handle) => handle.jsonValue(), () => null);
      const shown = await Promise.race([bar, done.then(() => null)]);
      assert.ok(shown, `the backup ended (${(await done).status()}) before its progress was shown`);
      assert.ok(shown.value >= 0 && shown.value <= 100, `progress ${shown.value}`);
      assert.match(shown.text, /\d+%/);
      assert.equal((await done).status(), 200);
      await waitForToast(page, mark, { prefix: 'ব্যাকআপ তৈরি হয়েছে' });
      assert.equal(await page.locator('[data-backup] progress').count(), 0, 'the bar goes with the busy state');
      assert.equal(await page.locator('[data-backup]').textContent(), 'ব্যাকআপ তৈরি');
    } finally {
      await context.close();
      rmSync(host.attachments, { recursive: true, force: true });
      mkdirSync(host.attachments);
    }
  });
});
