// Every screen in both languages and both themes, checked by the axe-core engine and for
// interface text left in Bengali in English mode; then the keyboard alone through signing
// in, adding a deed and closing its view; then the record print as a PDF.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { createRequire } from 'node:module';
import { openPage, openSignedIn, register, startBrowserAndHost, stopBrowserAndHost, watchErrors, withSourceModules } from './helpers.mjs';

// The checker's source, run in the page by the test's own channel: the app's
// Content-Security-Policy admits no script tag the test could add.
const AXE = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');
const VIEWPORT = { width: 1366, height: 768 };
const LISTS = ['clients', 'lands', 'records', 'deeds', 'mutations', 'taxes', 'tasks', 'accounts'];

let browser;
let host;

before(async () => {
  ({ browser, host } = await startBrowserAndHost());
  withSourceModules(browser);
});
after(() => stopBrowserAndHost(browser, host));

async function nav(page, key) {
  await page.click(`#nav [data-nav="${key}"]`);
  await page.waitForFunction((k) => document.querySelector(`#nav [data-nav="${k}"]`).classList.contains('active'), key);
}

async function closeDialogs(page) {
  while (await page.$('.modal')) await page.keyboard.press('Escape');
}

// A screen reached from a page's button: the page, the button, what then shows.
const opened = (key, button, shows) => async (p) => {
  await nav(p, key);
  await p.click(button);
  await p.waitForSelector(shows);
};

// Each screen of the app, reached the way the office reaches it.
const SCREENS = [
  ['dashboard', (p) => nav(p, 'dashboard')],
  ...LISTS.map((key) => [`${key} list`, (p) => nav(p, key)]),
  ['deed form', opened('deeds', '[data-add="deeds"]', '[role="dialog"] form')],
  ['deed view', opened('deeds', '[data-view="deeds"]', '[role="dialog"] .detail-grid')],
  ['documents', (p) => nav(p, 'docs')],
  ['calculator', (p) => nav(p, 'calculator')],
  ['reports', (p) => nav(p, 'reports')],
  ['settings', (p) => nav(p, 'settings')],
  ['ledger', opened('clients', '#content [data-ledger]', '.ledger')],
  ['receipt', opened('accounts', '#content [data-receipt]', '[role="dialog"] .receipt')],
  ['drafting page', opened('deeds', '#content [data-write-deed]', '#deedDraft h2')],
  ['deed templates', opened('settings', '#content [data-open-deed-templates]', '#content tbody tr')],
  // The import dialog with a preview: a row with problems and one repeating a client. The
  // file holds no letters, which would show as their Bijoy conversion in Bengali.
  ['import dialog', async (p) => {
    await opened('clients', '#content [data-import="clients"]', '.import-dialog')(p);
    await p.setInputFiles('.import-dialog input[type="file"]', { name: 'clients.csv', mimeType: 'text/csv',
      buffer: Buffer.from('Name,Mobile,Date of Birth\n007,01711234567,14/03/1985\n,01811000000,31/02/1990\n') });
    // The confirm button fades in once the preview is there: read its colours after that.
    await p.waitForFunction(() => getComputedStyle(document.querySelector('.import-dialog [data-confirm]')).opacity === '1');
  }],
];

// The serious and critical findings of axe on the page as it stands.
async function axeFindings(page) {
  if (!(await page.evaluate(() => 'axe' in window))) await page.evaluate(AXE);
  const results = await page.evaluate(() => window.axe.run(document, { resultTypes: ['violations'] }));
  return results.violations
    .filter((v) => v.impact === 'serious' || v.impact === 'critical')
    .map((v) => `${v.id}: ${v.nodes.slice(0, 3).map((n) => n.target.join(' ')).join(' | ')}`);
}

// Waits for the page's saves (a language switch stores the language) to be written.
const savesWritten = (page) => page.evaluate(async () => (await import('./core/saving.js')).savesSettled());

async function setMode(page, lang, theme) {
  await page.evaluate(async ([lang, theme]) => {
    const { state } = await import('./core/state.js');
    if (state.lang !== lang) document.querySelector('#langBtn').click();
    if (document.documentElement.classList.contains('light') !== (theme === 'light')) {
      document.querySelector('#themeBtn').click();
    }
  }, [lang, theme]);
  await page.waitForFunction((l) => document.documentElement.lang === l, lang);
  await savesWritten(page); // stored too, so that the next page opened finds it
}

for (const lang of ['bn', 'en']) {
  for (const theme of ['dark', 'light']) {
    test(`axe finds nothing serious on any screen: ${lang}, ${theme} theme`, async () => {
      const findings = [];
      // The sign-in screen first, in a context without a session.
      const gateContext = await browser.newContext({ viewport: VIEWPORT });
      await gateContext.addInitScript((light) => localStorage.setItem('zarto_kelpin_theme_v4', light ? 'light' : 'dark'),
        theme === 'light');
      const gate = await openPage(gateContext, host.url);
      await gate.waitForSelector('#loginBtn');
      const gateLanguage = async (l) => {
        if ((await gate.evaluate(() => document.documentElement.lang)) !== l) await gate.click('#signinLangBtn');
        await gate.waitForFunction((want) => document.documentElement.lang === want, l);
      };
      await gateLanguage(lang);
      findings.push(...(await axeFindings(gate)).map((f) => `sign-in: ${f}`));
      // Put the language back for the signed-in context (the switch saved it).
      await gateLanguage('bn');
      await savesWritten(gate);
      await gateContext.close();

      const { context, page } = await openSignedIn(browser, host, { viewport: VIEWPORT });
      await setMode(page, lang, theme);
      for (const [name, reach] of SCREENS) {
        await reach(page);
        findings.push(...(await axeFindings(page)).map((f) => `${name}: ${f}`));
        await closeDialogs(page);
      }
      await setMode(page, 'bn', 'dark');
      await context.close();
      assert.deepEqual(findings, []);
    });
  }
}

// The sign-in screen's texts (the hidden registration pane's too), its placeholders and
// names included, less what is marked as written in a language of its own (the product's
// name, the language switch).
const gateTexts = (page) => page.evaluate(() => {
  const gate = document.querySelector('#login');
  const texts = [];
  const walk = document.createTreeWalker(gate, NodeFilter.SHOW_TEXT);
  for (let node = walk.nextNode(); node; node = walk.nextNode()) {
    const own = node.parentElement.closest('[lang]');
    if (!own || !gate.contains(own)) texts.push(node.textContent);
  }
  for (const el of gate.querySelectorAll('[placeholder], [title], [aria-label]')) {
    texts.push(el.getAttribute('placeholder'), el.getAttribute('title'), el.getAttribute('aria-label'));
  }
  return texts.filter(Boolean).map((line) => line.trim()).filter(Boolean);
});

test('the sign-in screen speaks the chosen language but for the product\'s name (desktop and browser mode)', async () => {
  const LATIN = /[A-Za-z]/;
  const BENGALI = /[\u0980-\u09f2\u09f4-\u09ff]/;
  for (const address of [host.url, `${host.origin}/?web=1`]) {
    const context = await browser.newContext({ viewport: VIEWPORT });
    try {
      const page = await openPage(context, address);
      await page.waitForSelector('#loginBtn');
      // The desktop program names itself installed once its platform is known.
      if (address === host.url) await page.waitForFunction(() => !/ডাউনলোড/.test(document.querySelector('#downloadAppBtn b').textContent));
      const bengali = await gateTexts(page);
      // The mobile number's pattern is no word.
      assert.deepEqual(bengali.filter((line) => LATIN.test(line.replace('01XXXXXXXXX', ''))), [], address);
      await page.click('#signinLangBtn');
      await page.waitForFunction(() => document.documentElement.lang === 'en');
      assert.deepEqual((await gateTexts(page)).filter((line) => BENGALI.test(line)), [], address);
      await page.click('#signinLangBtn');
      await page.waitForFunction(() => document.documentElement.lang === 'bn');
      await savesWritten(page); // the next tests find the stored language Bengali again
    } finally {
      await context.close();
    }
  }
});

test('English mode leaves no interface text in Bengali on any screen', async () => {
  const { context, page } = await openSignedIn(browser, host, { viewport: VIEWPORT });
  await setMode(page, 'en', 'dark');
  const leftovers = [];
  for (const [name, reach] of SCREENS) {
    await reach(page);
    const left = await page.evaluate(async () => {
      const { state, recordsOf } = await import('./core/state.js');
      const { shown } = await import('./core/i18n.js');
      // What the office typed stays as typed; a stored word the table knows (a status, a
      // type) must show in English, so it is not taken out.
      const typed = new Set([document.querySelector('#userName').textContent]);
      const collect = (v) => {
        if (typeof v === 'string' && v.trim() && shown(v) === v) typed.add(v.trim());
        else if (v && typeof v === 'object') Object.values(v).forEach(collect);
      };
      for (const key of Object.keys(state.db)) if (key !== 'audit') collect(recordsOf(key));
      collect(state.db.settings);
      for (const a of recordsOf('audit')) collect(a.label);
      // The language switch names the other language in its own words; a deed's draft is
      // written in Bengali whatever the page's language. (As the page's text reads them.)
      for (const el of document.querySelectorAll('body [lang]')) typed.add(el.innerText.trim());
      let text = [document.body.innerText, ...[...document.querySelectorAll('[placeholder], [title], [aria-label]')]
        .flatMap((el) => [el.getAttribute('placeholder'), el.getAttribute('title'), el.getAttribute('aria-label')])]
        .filter(Boolean).join('\n');
      for (const value of [...typed].sort((a, b) => b.length - a.length)) text = text.split(value).join(' ');
      return text.split('\n').filter((line) => /[\u0980-\u09f2\u09f4-\u09ff]/.test(line));
    });
    leftovers.push(...left.map((line) => `${name}: ${line.trim()}`));
    await closeDialogs(page);
  }
  const missing = await page.evaluate(async () => (await import('./core/i18n.js')).untranslated());
  await setMode(page, 'bn', 'dark');
  await context.close();
  assert.deepEqual(leftovers, []);
  assert.deepEqual(missing, []);
});

// Presses Tab (or Shift+Tab) until `matches` holds for the focused element, at most `limit`
// times; returns how many presses it took.
async function tabTo(page, matches, { back = false, limit = 12 } = {}) {
  for (let n = 1; n <= limit; n++) {
    await page.keyboard.press(back ? 'Shift+Tab' : 'Tab');
    if (await page.evaluate(matches)) return n;
  }
  throw new Error(`focus never reached the element in ${limit} presses`);
}

const focused = (page) => page.evaluate(() => {
  const el = document.activeElement;
  return { id: el.id, tag: el.tagName, text: el.textContent.trim(), inDialog: !!el.closest('[role="dialog"]'),
    data: { ...el.dataset } };
});

test('the keyboard alone signs in, adds a deed, saves it and closes its view with Escape', async () => {
  const context = await browser.newContext({ viewport: VIEWPORT });
  // Questions are answered yes, except where the walk declines one.
  const page = watchErrors(await context.newPage());
  page.on('dialog', (d) => (page.decline ? d.dismiss() : d.accept()));
  await page.goto(host.url);
  await page.waitForSelector('#loginBtn');
  // The account exists before the walk; the walk itself uses no mouse.
  await register(page, { mobile: '01799000111', password: 'walk1234' });
  await page.reload();
  await page.waitForSelector('#loginBtn');

  await tabTo(page, () => document.activeElement.id === 'loginTab');
  await page.keyboard.press('Enter');
  await tabTo(page, () => document.activeElement.id === 'loginMobile');
  await page.keyboard.type('01799000111');
  await page.keyboard.press('Tab');
  assert.equal((await focused(page)).id, 'loginPassword');
  await page.keyboard.type('walk1234');
  await page.keyboard.press('Enter');
  await page.waitForSelector('#app:not(.hidden)');
  // The heading takes focus in the frame that shows the app.
  await page.waitForFunction(() => document.activeElement?.id === 'pageTitle', null, { timeout: 5000 })
    .catch(() => assert.fail('after signing in, focus is on the page heading'));

  // The deeds page from the navigation: focus lands on its heading, and its add button is
  // the first thing after the header's buttons.
  await tabTo(page, () => document.activeElement.dataset.nav === 'deeds', { back: true, limit: 20 });
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => document.querySelector('#nav [data-nav="deeds"]').classList.contains('active'));
  assert.equal((await focused(page)).id, 'pageTitle');
  // Soon after the start the page's code may still be coming ("Loading…" in its place); the
  // user tabs on once the page is there, and focus stays on the heading meanwhile.
  await page.waitForSelector('#content [data-add="deeds"]');
  assert.equal((await focused(page)).id, 'pageTitle');
  const toAdd = await tabTo(page, () => document.activeElement.dataset.add === 'deeds');
  assert.ok(toAdd <= 6, `the add button is ${toAdd} presses from the heading`);

  // The form opens as a dialog with focus in its first field and keeps focus inside.
  await page.keyboard.press('Enter');
  await page.waitForSelector('[role="dialog"][aria-modal="true"] form');
  const label = await page.$eval('[role="dialog"]', (d) => document.getElementById(d.getAttribute('aria-labelledby')).textContent);
  assert.match(label, /নতুন দলিল/);
  assert.equal((await page.evaluate(() => document.activeElement.name)), 'deedNo');
  await page.keyboard.type('KB-77');
  await page.keyboard.press('Tab');
  await page.keyboard.press('ArrowDown'); // the deed type: the first one offered
  await tabTo(page, () => document.activeElement.name === 'seller');
  await page.keyboard.type('কীবোর্ড দাতা');
  await page.keyboard.press('Tab');
  await page.keyboard.type('কীবোর্ড গ্রহীতা');
  for (let i = 0; i < 40; i++) {
    await page.keyboard.press('Tab');
    assert.ok((await focused(page)).inDialog, 'Tab stays inside the open dialog');
  }
  // Escape on a form with changes asks first: declining keeps the form and what was typed.
  page.decline = true;
  const asked = page.waitForEvent('dialog');
  await page.keyboard.press('Escape');
  assert.match((await asked).message(), /সংরক্ষণ না করে বন্ধ করবেন/);
  page.decline = false;
  assert.ok(await page.$('[role="dialog"] form'));
  assert.equal(await page.inputValue('[role="dialog"] [name="deedNo"]'), 'KB-77');
  await page.focus('[role="dialog"] [name="buyer"]');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => !document.querySelector('.modal'));
  const deed = await page.evaluate(async () => (await import('./core/state.js')).recordsOf('deeds')
    .find((d) => d.deedNo === 'KB-77'));
  assert.equal(deed.buyer, 'কীবোর্ড গ্রহীতা');
  assert.equal((await focused(page)).data.add, 'deeds', 'after saving, focus is back on the add button');

  // The new deed's view, then Escape: focus returns to the button that opened it.
  await tabTo(page, () => document.activeElement.dataset.view === 'deeds');
  const opener = (await focused(page)).data.id;
  assert.equal(opener, deed.id, 'the first row is the new deed');
  await page.keyboard.press('Enter');
  await page.waitForSelector('[role="dialog"] .detail-grid');
  assert.ok((await focused(page)).inDialog, 'focus moves into the view');
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => !document.querySelector('.modal'));
  const back = await focused(page);
  assert.deepEqual([back.data.view, back.data.id], ['deeds', deed.id]);

  // Every button of the page has a name.
  const unnamed = await page.$$eval('button', (all) => all.filter((b) => b.offsetParent !== null &&
    !(b.getAttribute('aria-label') || b.textContent).trim()).map((b) => b.outerHTML));
  assert.deepEqual(unnamed, []);
  await context.close();
});

test('the printed record carries the office, the print date in both calendars and a signature line', async () => {
  const { context, page } = await openSignedIn(browser, host, { viewport: VIEWPORT });
  // English mode and an office written in Latin letters, so the PDF's text reads back whole.
  await setMode(page, 'en', 'dark');
  await nav(page, 'settings');
  await page.fill('#biz', 'Padma Deed Office');
  await page.fill('#officeAddress', '12 Court Road, Tangail');
  await page.click('[data-save-office]');
  await page.waitForFunction(() => [...document.querySelectorAll('#toast .toast-item')]
    .some((t) => t.textContent === 'Office settings saved'));
  await nav(page, 'deeds');
  await page.click('[data-view="deeds"]');
  await page.waitForSelector('[role="dialog"] .detail-grid');
  await page.emulateMedia({ media: 'print' });
  const sizes = await page.$$eval('.modal.detail-view .detail-item small, .modal.detail-view .detail-item b',
    (all) => all.map((el) => parseFloat(getComputedStyle(el).fontSize)));
  assert.ok(Math.min(...sizes) >= (10 * 96) / 72 - 0.01, `smallest print text ${Math.min(...sizes)}px is under 10 pt`);
  const printDate = await page.textContent('.print-date');
  const dir = mkdtempSync(join(tmpdir(), 'zk-print-'));
  try {
    const pdf = join(dir, 'deed.pdf');
    writeFileSync(pdf, await page.pdf({ format: 'A4' }));
    const flat = execFileSync('pdftotext', ['-layout', pdf, '-'], { encoding: 'utf8' }).replace(/\s+/g, ' ');
    for (const part of ['Padma Deed Office', '12 Court Road, Tangail', printDate.trim(), 'Signature']) {
      assert.ok(flat.includes(part), `the print lacks "${part}"`);
    }
    // The date in both calendars: the Gregorian day, then the Bengali one with its month.
    assert.match(printDate, /Printed on: \d{2}\/\d{2}\/\d{4} · \d{1,2} (Boishakh|Joishtho|Asharh|Srabon|Bhadro|Ashwin|Kartik|Ogrohayon|Poush|Magh|Falgun|Choitro) \d{4}/);
    assert.ok(!flat.includes('Print Edit'), "the view's buttons are not printed");
  } finally {
    rmSync(dir, { recursive: true, force: true });
    await page.emulateMedia({ media: 'screen' });
    await setMode(page, 'bn', 'dark');
    await context.close();
  }
});
