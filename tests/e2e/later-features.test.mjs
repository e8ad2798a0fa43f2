// The features beyond the first page come in a file of their own, fetched after the start.
// Here that file is held back: the sign-in and the dashboard work without it, and a page or
// a dashboard button asked for meanwhile says it is coming, then does its work once the
// file is in.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readdirSync, readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { programPath, waitFor } from '../http/harness.mjs';
import { appUrl, openPage, pageDay, registerAndSignIn, startBrowserAndHost, stopBrowserAndHost } from './helpers.mjs';

let browser;
let host;
before(async () => {
  ({ browser, host } = await startBrowserAndHost());
  // A task due tomorrow: the dashboard's due panel lists it with a button to view it.
  const doc = { tasks: [{ id: 't1', title: 'কালকের কাজ', status: 'চলমান', dueDate: pageDay(1) }], settings: { language: 'bn' }, audit: [] };
  const reply = await host.api('/api/state', { method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify(doc) });
  assert.equal(reply.status, 204);
});
after(() => stopBrowserAndHost(browser, host));

// The file the app's entry imports on demand, as the build named it.
function laterFile() {
  const bundle = join(dirname(programPath), 'client', 'bundle');
  const entries = readdirSync(bundle).filter((f) => /^app-[A-Z0-9]+\.js$/.test(f));
  assert.equal(entries.length, 1, `one app entry in ${bundle}`);
  const imported = [...readFileSync(join(bundle, entries[0]), 'utf8').matchAll(/import\("\.\/([^"]+\.js)"\)/g)];
  assert.equal(imported.length, 1, 'the entry imports one file on demand');
  return imported[0][1];
}

// A window whose request for the later file waits until `release` is called.
async function withLaterHeld(mode) {
  const context = await browser.newContext();
  let release;
  const held = new Promise((resolve) => (release = resolve));
  let asked = false;
  await context.route(`**/bundle/${laterFile()}`, async (route) => {
    asked = true;
    await held;
    await route.continue();
  });
  const page = await openPage(context, appUrl(host, mode));
  return { context, page, release, asked: () => asked };
}

// Each case: what is asked for, how, what shows once the file is in, and whether a page
// saying it is coming stands meanwhile.
for (const [what, ask, drawn, pageComing] of [
  ['a page of the navigation', (page) => page.click('#nav [data-nav="clients"]'), '#tableHost', true],
  ["a dashboard button whose page's code is held", (page) => page.click('#content [data-quick="clients"]'),
    '#recordForm', true],
  ['a dashboard button whose action is in the held file (a due task\'s view)',
    (page) => page.click('#content [data-view="tasks"]'), '.modal:has-text("কালকের কাজ")', false],
]) {
  test(`${what} asked for before the rest of the app is in waits for it, then opens`, async () => {
    const { context, page, release, asked } = await withLaterHeld('desktop');
    try {
      await registerAndSignIn(page, { mobile: '01712345679' });
      await page.waitForSelector('#content .dashboard-heading');
      await ask(page);
      if (pageComing) await page.waitForSelector('#content [aria-busy="true"]');
      await waitFor(asked, { what: 'the page asking for the rest of the app' });
      assert.equal(await page.locator(drawn).count(), 0);
      release();
      await page.waitForSelector(drawn);
      assert.equal(await page.locator('#content [aria-busy="true"]').count(), 0);
    } finally {
      release();
      await context.close();
    }
  });
}
