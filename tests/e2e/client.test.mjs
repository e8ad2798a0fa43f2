// The browser client against the real program: desktop mode (the page the program
// opened, talking to its routes) and browser mode (?web=1, storage in the browser).
import assert from 'node:assert/strict';
import { existsSync, readdirSync, readFileSync } from 'node:fs';
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join, relative } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { fetchProgram, isWindows, removeHome, repoRoot, startHost, waitFor } from '../http/harness.mjs';
import { evaluateLiteral, findSeedLiteral } from '../../tools/sync_seed.mjs';
import {
  downloadText, launchBrowser, launchPersistent, openPage, readDataFile, register, registerAndSignIn, signIn,
  PAGE_NOW, pageDay, toastMark, toastsSince, waitForToast,
} from './helpers.mjs';
import { csvLines, fieldLabels } from './schema.mjs';

// The day in the pages' export file names.
const today = () => pageDay(0); // the office's day names export files
// Counts and dates as Bengali mode writes them.
const bnDigits = (n) => String(n).replace(/[0-9]/g, (d) => '০১২৩৪৫৬৭৮৯'[d]);

// One new record per module: what the form gets, what the stored record must then
// hold (derived fields included), and an edit of one field.
const modules = {
  clients: {
    collection: 'clients',
    title: 'গ্রাহক',
    form: { name: 'করিম "কালু" শেখ', mobile: '01811112222', district: 'ঢাকা' },
    stored: { clientCode: 'C-0004', name: 'করিম "কালু" শেখ' },
    edit: ['district', 'খুলনা'],
    csvCell: '"করিম ""কালু"" শেখ"',
  },
  lands: {
    collection: 'lands',
    title: 'জমির তথ্য',
    form: { owner: 'জমির মালিক', district: 'ঢাকা', upazila: 'সাভার', mouza: 'আশুলিয়া', khatianType: 'আরএস',
      khatianNo: '101', dagNo: '202', areaDecimal: '12.50' },
    stored: { khatianType: 'আরএস', areaDecimal: '12.50' },
    edit: ['dagNo', '303'],
  },
  records: {
    collection: 'records',
    title: 'খতিয়ান / দাগ',
    form: { owner: 'খতিয়ান মালিক', mouza: 'বিরুলিয়া', rsKhatian: '77' },
    stored: { rsKhatian: '77', mutationDag: '' },
    edit: ['bsKhatian', '88'],
  },
  deeds: {
    collection: 'deeds',
    title: 'দলিল',
    form: { deedNo: 'D-9999/2026', deedType: 'হেবা', seller: 'দাতা', buyer: 'গ্রহীতা', deedValue: '999999',
      stampCost: '12750', registrationFee: '8500', taxVat: '17000', serviceFee: '8000', status: 'বাতিল' },
    stored: { totalCost: '46250', deedValue: '999999', status: 'বাতিল' },
    edit: ['serviceFee', ''],
    afterEdit: { totalCost: '38250' },
  },
  mutations: {
    collection: 'mutations',
    title: 'নামজারি',
    form: { caseNo: 'NM-2026-9999', applicant: 'আবেদনকারী', hearingDate: '2026-10-05', status: 'শুনানি' },
    stored: { hearingDate: '2026-10-05' },
    edit: ['status', 'অনুমোদিত'],
  },
  taxes: {
    collection: 'taxes',
    title: 'খাজনা / ভূমি কর',
    form: { owner: 'কর মালিক', year: '১৪৩৪', amount: '500', due: '250' },
    stored: { amount: '500' },
    edit: ['status', 'আংশিক'],
  },
  tasks: {
    collection: 'tasks',
    title: 'কাজ / কেস',
    form: { title: 'নতুন কাজ', client: 'গ্রাহক ক', fee: '1000', paid: '250.5', due: '77' },
    stored: { due: '749.5' },
    edit: ['paid', '1500'],
    afterEdit: { due: '0' },
  },
  accounts: {
    collection: 'incomeExpense',
    title: 'আয়-ব্যয়',
    form: { date: '2026-09-20', type: 'আয়', head: 'সেবা ফি', amount: '12.50', method: 'বিকাশ' },
    stored: { amount: '12.50', type: 'আয়' },
    edit: ['head', 'দলিল ফি'],
  },
};

async function fillForm(page, values) {
  for (const [name, value] of Object.entries(values)) {
    const control = page.locator(`#recordForm [name="${name}"]`);
    if ((await control.evaluate((el) => el.tagName)) === 'SELECT') await control.selectOption({ label: value });
    else await control.fill(value);
  }
}

async function submitForm(page) {
  await page.click('#recordForm button[type=submit]');
  await page.waitForSelector('.modal', { state: 'detached' });
}

async function goTo(page, key) {
  await page.click(`#nav [data-nav="${key}"]`);
  await page.waitForSelector('#content');
}

const rowCount = (page) => page.locator('#tableHost tbody tr').count();

const OFFICE_USER = { mobile: '01712345678', name: 'অফিস <i>ম্যানেজার</i>' };

// Puts the page in the app signed in as `user`, as a sign-in would, unless it is there
// already: so that a test that needs the app runs alone as well as after the sign-in tests.
async function enterApp(page, user = OFFICE_USER) {
  if (await page.isVisible('#app:not(.hidden)')) return;
  await page.evaluate((u) => sessionStorage.setItem('zarto_kelpin_session_v4', JSON.stringify(u)), user);
  await page.reload();
  await page.waitForSelector('#app:not(.hidden)');
}

// Attaching a file through the bridge, opening it in a new window and removing it.
async function attachmentRoundTrip(context, page, prefix) {
  const chooser = page.waitForEvent('filechooser');
  const added = page.evaluate(() => zartoAPI.addAttachment({ title: 'দলিলের কপি' }));
  await (await chooser).setFiles({ name: 'copy.txt', mimeType: 'text/plain', buffer: Buffer.from('deed copy 123') });
  const reply = await added;
  assert.equal(reply.ok, true);
  assert.equal(reply.fileName, 'copy.txt');
  assert.ok(reply.storedPath.startsWith(prefix), reply.storedPath);

  const shown = async (path) => {
    const [popup, result] = await Promise.all([context.waitForEvent('page'),
      page.evaluate((p) => zartoAPI.openAttachment(p), path)]);
    await popup.waitForLoadState();
    const text = await popup.textContent('body');
    await popup.close();
    return { result, text };
  };
  const opened = await shown(reply.storedPath);
  assert.deepEqual([opened.result.ok, opened.text], [true, 'deed copy 123']);
  const sample = await shown('demo:khatian-2');
  assert.equal(sample.text.split('\n').slice(0, 4).join('|'), 'ডেমো ডকুমেন্ট||গ্রাহক: শাহানা বেগম|ধরন: খতিয়ান কপি');
  assert.equal((await shown('demo:no-such-sample')).text, 'ডেমো ডকুমেন্ট');
  await assert.rejects(page.evaluate(() => zartoAPI.openAttachment('')), /File not found/);

  assert.deepEqual(await page.evaluate((p) => zartoAPI.removeAttachment(p), reply.storedPath), { ok: true });
  await assert.rejects(page.evaluate(() => zartoAPI.removeAttachment('demo:nid-1')));
  return reply;
}

describe('desktop mode', () => {
  let host;
  let browser;
  let context;
  let page;

  before(async () => {
    host = await startHost();
    browser = await launchBrowser();
    context = await browser.newContext({ viewport: { width: 940, height: 690 }, acceptDownloads: true });
    page = await openPage(context, host.url);
  });

  after(async () => {
    await browser?.close();
    await host?.stop();
    await removeHome(host.home);
  });

  // The stored document once `holds` is true of it: a change such as a language switch
  // shows on the page before the host has stored it.
  const storedWhen = (holds) => waitFor(() => {
    const d = readDataFile(host);
    return holds(d) && d;
  }, { what: 'the change stored' });

  test('the page drops the run key from its address and shows the installed-app banner', async () => {
    const url = new URL(page.url());
    assert.equal(url.searchParams.get('key'), null);
    assert.equal(url.searchParams.get('desktop'), '1');
    assert.ok(await page.evaluate(() => document.documentElement.classList.contains('desktop-host')));
    // The host's platform decides: on Linux it is the desktop app, not a Windows one.
    const banner = isWindows ? 'উইন্ডোজ অ্যাপ · ইনস্টল করা' : 'ডেস্কটপ অ্যাপ · ইনস্টল করা';
    await page.waitForFunction((t) => document.querySelector('#downloadAppBtn b').textContent === t, banner);
    assert.equal(await page.getAttribute('#downloadAppBtn', 'download'), null);
  });

  test('the page runs the bundle: every script it loads is a hashed file of it, no source module', async () => {
    const scripts = [];
    const other = await context.newPage();
    other.on('request', (r) => {
      const path = new URL(r.url()).pathname;
      if (path.endsWith('.js')) scripts.push(path);
    });
    try {
      await other.goto(host.url);
      await other.waitForSelector('#loginBtn');
      await other.waitForFunction(() => window.zartoAPI);
    } finally {
      await other.close();
    }
    for (const base of ['boot', 'locale-warmup-worker', 'early-read', 'app', 'docread-worker']) {
      assert.ok(scripts.some((p) => p.startsWith(`/bundle/${base}-`)), `${base}: ${scripts.join()}`);
    }
    assert.deepEqual(scripts.filter((p) => !/^\/bundle\/[\w-]+-[A-Z0-9]{8,}\.js$/.test(p)), []);
  });

  // The sign-in window and the app are laid out a part at a time (the parts marked "later"):
  // the window is shown only once it is whole, and the app, shown at once when a session is
  // left, ends with every part laid out. Each part that waited is told by its class change.
  test('the sign-in window is shown whole; the app shown before it was all laid out ends whole', async () => {
    const watch = () => {
      window.zkParts = { login: 0, app: 0, windowShownWith: null };
      new MutationObserver((changes) => {
        for (const { target, oldValue } of changes) {
          if (!oldValue?.split(' ').includes('later') || target.classList.contains('later')) {
            if (oldValue?.split(' ').includes('laying-out') && !target.classList.contains('laying-out')) {
              window.zkParts.windowShownWith = document.querySelectorAll('#login .later').length;
            }
            continue;
          }
          if (target.closest('#login')) window.zkParts.login++;
          if (target.closest('#app:not(.hidden)')) window.zkParts.app++;
        }
      }).observe(document, { subtree: true, attributeFilter: ['class'], attributeOldValue: true });
    };
    const fresh = await context.newPage();
    const signedIn = await context.newPage();
    try {
      await fresh.addInitScript(watch);
      await fresh.goto(host.url);
      await fresh.waitForSelector('#loginBtn'); // visible: the window is shown
      const signIn = await fresh.evaluate(() => window.zkParts);
      assert.ok(signIn.login >= 5, `the window's parts came one after another (${signIn.login})`);
      assert.equal(signIn.windowShownWith, 0, 'no part was left out when the window was shown');

      await signedIn.addInitScript(watch);
      await signedIn.addInitScript(() =>
        sessionStorage.setItem('zarto_kelpin_session_v4', JSON.stringify({ mobile: '01712345678', name: 'রহিম' })));
      await signedIn.goto(host.url);
      await signedIn.waitForSelector('#app:not(.hidden) #content .recent-panel');
      await signedIn.waitForFunction(() => !document.querySelector('.later'));
      const app = await signedIn.evaluate(() => ({
        parts: window.zkParts.app,
        hidden: [...document.querySelectorAll('#content > *, #nav .navbtn')].filter((e) => !e.checkVisibility()).length,
      }));
      assert.ok(app.parts >= 3, `the page's parts came one after another in view (${app.parts})`);
      assert.equal(app.hidden, 0);
    } finally {
      await fresh.close();
      await signedIn.close();
    }
  });

  test('the served demo seed carries the host seed byte for byte', async () => {
    const served = await (await fetchProgram(`${host.origin}/storage/demo-seed.js`)).text();
    const seed = readFileSync(`${repoRoot}/host/demo_seed.json`, 'utf8');
    assert.equal(evaluateLiteral(findSeedLiteral(served).literal), seed);
  });

  test('sign-in before any registration asks the user to register', async () => {
    await signIn(page, '01712345678', 'whatever');
    assert.equal(await page.textContent('#loginMsg'), 'প্রথমে রেজিস্টার করুন');
  });

  test('registration checks name, mobile number, password length and confirmation in order', async () => {
    const cases = [
      [{ name: '', mobile: 'abc' }, 'নাম লিখুন'],
      [{ mobile: '01212345678' }, 'সঠিক ১১ সংখ্যার মোবাইল নম্বর দিন'],
      [{ mobile: '01012345678' }, 'সঠিক ১১ সংখ্যার মোবাইল নম্বর দিন'],
      [{ mobile: '0171234567' }, 'সঠিক ১১ সংখ্যার মোবাইল নম্বর দিন'],
      [{ mobile: '017123456789' }, 'সঠিক ১১ সংখ্যার মোবাইল নম্বর দিন'],
      [{ mobile: '0171234567a' }, 'সঠিক ১১ সংখ্যার মোবাইল নম্বর দিন'],
      [{ mobile: '881712345678' }, 'সঠিক ১১ সংখ্যার মোবাইল নম্বর দিন'],
      [{ password: 'abc' }, 'পাসওয়ার্ড কমপক্ষে ৪ অক্ষরের দিন'],
      [{ password: 'abcd', confirm: 'abce' }, 'দুই পাসওয়ার্ড মিলছে না'],
      [{ mobile: '8801712345678' }, 'ok'],
      [{ mobile: '+8801712345678' }, 'ok'],
      [{ mobile: ' 017 1234 5678 ' }, 'ok'],
      [{ mobile: '01912345678', password: 'abcd' }, 'ok'],
    ];
    for (const [input, expected] of cases) {
      const message = await register(page, input);
      if (expected === 'ok') {
        assert.equal(message, 'লোকাল রেজিস্ট্রেশন সম্পন্ন। এখন লগইন করুন।', JSON.stringify(input));
        await page.waitForSelector('#loginPane:not(.hidden)');
      } else {
        assert.equal(message, expected, JSON.stringify(input));
      }
    }
    const account = await page.evaluate(() => JSON.parse(localStorage.getItem('zarto_kelpin_account_v4')));
    assert.equal(account.mobile, '01912345678');
    assert.match(account.hash, /^[0-9a-f]{64}$/);
    assert.equal(Object.keys(account).sort().join(), 'hash,mobile,name,salt');
    assert.equal(await page.inputValue('#loginMobile'), '01912345678');
  });

  test('a wrong number and a wrong password get the same answer; the right pair enters', async () => {
    await register(page, { name: 'অফিস <i>ম্যানেজার</i>', mobile: '01712345678', password: 'secret1' });
    await page.waitForSelector('#loginPane:not(.hidden)');
    await signIn(page, '01912345678', 'abcd'); // the replaced account
    assert.equal(await page.textContent('#loginMsg'), 'মোবাইল বা পাসওয়ার্ড সঠিক নয়');
    await signIn(page, '01712345678', 'secret2');
    assert.equal(await page.textContent('#loginMsg'), 'মোবাইল বা পাসওয়ার্ড সঠিক নয়');
    await signIn(page, '01712345678', 'secret1');
    await page.waitForSelector('#app:not(.hidden)');
    assert.equal(await page.textContent('#userName'), 'অফিস <i>ম্যানেজার</i>');
    assert.equal(await page.textContent('#pageTitle'), 'ড্যাশবোর্ড');
  });

  test('a reload keeps the session and starts on the dashboard', async () => {
    await enterApp(page);
    await goTo(page, 'deeds');
    await page.reload();
    await page.waitForSelector('#app:not(.hidden)');
    assert.equal(await page.textContent('#pageTitle'), 'ড্যাশবোর্ড');
    assert.equal(await page.textContent('#nav .navbtn.active span:last-child'), 'ড্যাশবোর্ড');
  });

  test('logging out ends the session for this page and after a reload', async () => {
    await enterApp(page);
    await Promise.all([page.waitForEvent('load'), page.click('#logoutBtn')]);
    // The date line is filled in by the same step of the start that enters the app when
    // a session is left, so once it shows, that step has run.
    await page.waitForFunction(() => document.querySelector('#todayLabel').textContent !== '');
    assert.ok(await page.isVisible('#login'));
    assert.ok(!(await page.isVisible('#app')));
    assert.equal(await page.evaluate(() => sessionStorage.getItem('zarto_kelpin_session_v4')), null);
  });

  // The app is drawn unseen beneath the sign-in window while it waits; signed in after
  // midnight, the page shows the new day's dashboard, not the one drawn the evening before.
  test('a sign-in after midnight draws the app drawn before it afresh', async () => {
    // A context of its own: a page's clock is its context's, and the other tests keep theirs.
    const nightContext = await browser.newContext({ viewport: { width: 940, height: 690 } });
    const fresh = await nightContext.newPage();
    const evening = new Date(PAGE_NOW);
    evening.setDate(evening.getDate() + 1);
    evening.setHours(23, 59, 0, 0);
    await fresh.clock.setFixedTime(evening);
    await fresh.goto(host.url);
    const lastBarDay = () => fresh.$eval('#content .bar-day:last-child small', (e) => e.textContent);
    await fresh.waitForSelector('#app.hidden.ahead #content .bar-day', { state: 'attached' });
    const drawnInTheEvening = await lastBarDay();
    const morning = new Date(evening);
    morning.setMinutes(morning.getMinutes() + 2);
    await fresh.clock.setFixedTime(morning);
    await registerAndSignIn(fresh, { mobile: '01712345670', password: 'night1234' });
    const shown = await lastBarDay();
    assert.notEqual(drawnInTheEvening, '');
    assert.notEqual(shown, drawnInTheEvening, 'the chart ends on the new day');
    await nightContext.close();
  });

  test('the reports page exports four modules as CSV and the whole document as JSON', async () => {
    await enterApp(page);
    await goTo(page, 'reports');
    const data = readDataFile(host);
    for (const [key, collection] of [['clients', 'clients'], ['lands', 'lands'], ['deeds', 'deeds'],
      ['accounts', 'incomeExpense']]) {
      const csv = await downloadText(page, `#content [data-report-export="${key}"]`);
      assert.equal(csv.name, `Zarto-${key}-${today()}.csv`);
      assert.deepEqual(csv.text.split('\r\n'), csvLines(key, data[collection]), key);
    }
    const exported = await toastMark(page);
    const json = await downloadText(page, '#content [data-export-json]');
    assert.equal(json.name, `Zarto-Kelpin-Data-${today()}.json`);
    assert.deepEqual(JSON.parse(json.text), data);
    await waitForToast(page, exported, 'JSON এক্সপোর্ট হয়েছে');
  });

  for (const [key, m] of Object.entries(modules)) {
    test(`${key}: add, search, view, edit, export and delete`, async () => {
      await enterApp(page);
      await goTo(page, key);
      const before = readDataFile(host)[m.collection].length;
      assert.equal(await page.textContent('#content .count-pill'), `মোট ${bnDigits(before)}`);

      await page.click(`#content [data-add="${key}"]`);
      assert.equal(await page.textContent('.modal h3'), 'নতুন ' + m.title);
      await fillForm(page, m.form);
      let mark = await toastMark(page);
      await submitForm(page);
      await waitForToast(page, mark, 'তথ্য সংরক্ষণ হয়েছে');
      let data = readDataFile(host);
      const added = data[m.collection][0];
      assert.equal(data[m.collection].length, before + 1);
      for (const [k, v] of Object.entries({ ...m.form, ...m.stored })) {
        if (!(k in m.stored) && k === 'due' && key === 'tasks') continue; // typed due is replaced
        assert.equal(added[k], m.stored[k] ?? v, `${key}.${k}`);
      }
      assert.match(added.createdAt, /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
      assert.equal(added.updatedAt, added.createdAt);
      assert.deepEqual(
        [data.audit[0].action, data.audit[0].module, data.audit[0].recordId, data.audit[0].user],
        ['নতুন', key, added.id, 'অফিস <i>ম্যানেজার</i>'],
      );
      assert.equal(await page.textContent('#content .count-pill'), `মোট ${bnDigits(before + 1)}`);

      // Search: blanks and capitals do not matter, field names match, a miss says so.
      await page.fill('#q', `  ${added.id.toUpperCase()}  `);
      assert.equal(await rowCount(page), 1);
      assert.ok(await page.isVisible(`#tableHost [data-view="${key}"][data-id="${added.id}"]`));
      await page.fill('#q', 'createdat');
      assert.equal(await rowCount(page), before + 1);
      await page.fill('#q', 'zzz-nothing-like-this');
      assert.equal(await page.textContent('#tableHost'), 'কোনো তথ্য পাওয়া যায়নি');
      assert.equal(await page.textContent('#content .count-pill'), `মোট ${bnDigits(before + 1)}`);
      await page.fill('#q', '');

      await page.click(`#tableHost [data-view="${key}"][data-id="${added.id}"]`);
      const title = await page.textContent('.modal h3');
      assert.ok(title.startsWith(m.title + ' — '), title);
      assert.deepEqual(await page.$$eval('.modal .detail-item small', (items) => items.map((i) => i.textContent)),
        fieldLabels[key]);
      await page.click('.modal [data-edit-from-view]');
      assert.equal(await page.textContent('.modal h3'), 'তথ্য সম্পাদনা');
      await fillForm(page, { [m.edit[0]]: m.edit[1] });
      await submitForm(page);
      data = readDataFile(host);
      const edited = data[m.collection][0];
      assert.equal(edited.id, added.id);
      assert.equal(edited.createdAt, added.createdAt);
      assert.equal(edited[m.edit[0]], m.edit[1]);
      for (const [k, v] of Object.entries(m.afterEdit ?? {})) assert.equal(edited[k], v, `${key}.${k}`);
      assert.deepEqual([data.audit[0].action, data.audit[0].recordId], ['সম্পাদনা', added.id]);

      mark = await toastMark(page);
      const csv = await downloadText(page, `#content [data-export="${key}"]`);
      assert.equal(csv.name, `Zarto-${key}-${today()}.csv`);
      assert.deepEqual(csv.text.split('\r\n'), csvLines(key, data[m.collection]));
      if (m.csvCell) assert.ok(csv.text.split('\r\n')[1].includes(m.csvCell));
      await waitForToast(page, mark, 'CSV সংরক্ষণ হয়েছে');

      mark = await toastMark(page);
      await page.click(`#tableHost [data-delete="${key}"][data-id="${added.id}"]`);
      await waitForToast(page, mark, 'তথ্য মুছে ফেলা হয়েছে');
      data = readDataFile(host);
      assert.equal(data[m.collection].length, before);
      assert.ok(!data[m.collection].some((r) => r.id === added.id));
      assert.deepEqual([data.audit[0].action, data.audit[0].recordId], ['মুছুন', added.id]);
    });
  }

  test('a client whose code is cleared on edit gets the next count-based code', async () => {
    assert.equal((await host.api('/api/reset-demo', { method: 'POST' })).status, 200); // three clients
    await enterApp(page);
    await page.reload();
    await page.waitForSelector('#app:not(.hidden)');
    await goTo(page, 'clients');
    await page.click('#tableHost [data-edit="clients"][data-id="demo-client-2"]');
    await fillForm(page, { clientCode: '' });
    await submitForm(page);
    const client = readDataFile(host).clients.find((c) => c.id === 'demo-client-2');
    assert.equal(client.clientCode, 'C-0004');
    assert.equal(client.createdAt, '2026-08-22T12:40:00+06:00'); // untouched by the edit
  });

  test('language and theme switch, are recorded and survive a reload', async () => {
    await enterApp(page);
    await goTo(page, 'clients');
    await page.click('#langBtn');
    await page.waitForFunction(() => document.querySelector('#langBtn').textContent === 'বাংলা');
    assert.equal(await page.textContent('#pageTitle'), 'Clients');
    assert.equal(await page.textContent('#nav [data-nav="clients"] span:last-child'), 'Clients');
    let data = await storedWhen((d) => d.settings.language === 'en');
    assert.deepEqual([data.audit[0].action, data.audit[0].module, data.audit[0].label], ['ভাষা', 'settings', 'en']);

    await page.click('#themeBtn');
    assert.ok(await page.evaluate(() => document.documentElement.classList.contains('light')));
    await page.reload();
    await page.waitForSelector('#app:not(.hidden)');
    assert.equal(await page.textContent('#pageTitle'), 'Dashboard');
    assert.ok(await page.evaluate(() => document.documentElement.classList.contains('light')));
    assert.match(await page.textContent('#todayLabel'), /^[A-Z][a-z]+day, \d\d [A-Z][a-z]+ \d{4}$/);

    await page.click('#langBtn');
    await page.waitForFunction(() => document.querySelector('#langBtn').textContent === 'EN');
    await page.click('#themeBtn');
    data = await storedWhen((d) => d.settings.language === 'bn');
    assert.deepEqual([data.audit[0].label, data.audit[1].label], ['bn', 'en']);
    assert.ok(!(await page.evaluate(() => document.documentElement.classList.contains('light'))));
  });

  test('values holding markup show as text in lists, views, forms and search', async () => {
    const evil = '<img src=x onerror="window.__pwned=1">';
    const doc = readDataFile(host);
    doc.clients.unshift({ id: 'x" onmouseover="window.__pwned=1', name: evil, mobile: `'"><b>bold</b>`,
      district: '&amp;', clientCode: '<script>window.__pwned=1</script>' });
    doc.deeds.unshift({ id: 'evil-deed', deedNo: evil, status: '<u>বাতিল</u>', deedDate: '<i>x</i>' });
    const saved = await host.api('/api/state', { method: 'POST', body: JSON.stringify(doc),
      headers: { 'Content-Type': 'application/json' } });
    assert.equal(saved.status, 204);
    await enterApp(page);
    await page.reload();
    await page.waitForSelector('#app:not(.hidden)');

    await goTo(page, 'clients');
    const firstRow = page.locator('#tableHost tbody tr').first();
    assert.equal(await firstRow.locator('td').nth(1).textContent(), evil);
    assert.equal(await firstRow.locator('td').nth(3).textContent(), '—');
    assert.equal(await firstRow.locator('td').nth(4).textContent(), '&amp;');
    await firstRow.locator('[data-view]').click();
    assert.equal(await page.textContent('.modal h3'), 'গ্রাহক — ' + evil);
    await page.click('.modal [data-edit-from-view]');
    assert.equal(await page.inputValue('#recordForm [name=mobile]'), `'"><b>bold</b>`);
    await page.click('.modal [data-close]');

    await goTo(page, 'deeds');
    const deedRow = page.locator('#tableHost tbody tr').first();
    assert.equal(await deedRow.locator('.badge.bad').textContent(), '<u>বাতিল</u>');

    await page.click('#globalSearchBtn');
    await page.fill('#gq', 'onerror');
    await page.waitForSelector('#gresults .search-result');
    assert.deepEqual(await page.$$eval('#gresults .search-result b', (bs) => bs.map((b) => b.textContent)),
      [`গ্রাহক: ${evil}`, `দলিল: ${evil}`]);
    await page.click('.modal [data-close]');

    assert.equal(await page.evaluate(() => window.__pwned), undefined);
    assert.equal(await page.locator('img[src=x], #content b:text("bold"), #content u, #content i').count(), 0);
  });

  test('attachments go to the host and come back from it', async () => {
    const reply = await attachmentRoundTrip(context, page, 'att:');
    const gone = await host.api(`/api/attachment/open?token=${encodeURIComponent(reply.storedPath)}`);
    assert.equal(gone.status, 404);
  });

  test('global search looks through every collection and shows at most 50 results', async () => {
    const doc = readDataFile(host);
    doc.lands = Array.from({ length: 60 }, (_, i) => ({ id: `land-${i}`, owner: `মালিক ${i}`, mouza: 'সার্চপুর' }));
    await host.api('/api/state', { method: 'POST', body: JSON.stringify(doc) });
    await enterApp(page);
    await page.reload();
    await page.waitForSelector('#app:not(.hidden)');
    await page.click('#globalSearchBtn');
    assert.equal(await page.textContent('#gresults'), 'খোঁজার শব্দ লিখুন');
    await page.fill('#gq', '  NAME ');
    const names = await page.$$eval('#gresults .search-result b', (bs) => bs.map((b) => b.textContent));
    assert.equal(names.length, doc.clients.length + doc.documents.length);
    assert.ok(names.at(-1).startsWith('ডকুমেন্ট: '), names.at(-1));
    await page.fill('#gq', 'সার্চপুর');
    const lands = await page.$$eval('#gresults .search-result b', (bs) => bs.map((b) => b.textContent));
    assert.equal(lands.length, 50);
    assert.deepEqual([lands[0], lands[49]], ['জমির তথ্য: মালিক 0', 'জমির তথ্য: মালিক 49']);
    assert.equal(await page.textContent('#gresults .search-result .muted'), 'land-0 · মালিক 0 · সার্চপুর');
    await page.fill('#gq', 'কোনোকিছুইনেই');
    assert.equal(await page.textContent('#gresults'), 'কিছু পাওয়া যায়নি');
    await page.click('.modal [data-close]');
  });

  test('the audit list keeps the newest 1,000 entries', async () => {
    const doc = readDataFile(host);
    doc.audit = Array.from({ length: 1000 }, (_, i) => ({ id: `old-${i}`, at: '2026-09-01T00:00:00Z',
      action: 'সম্পাদনা', module: 'clients', label: '', recordId: '', user: 'Local' }));
    await host.api('/api/state', { method: 'POST', body: JSON.stringify(doc) });
    await enterApp(page);
    await page.reload();
    await page.waitForSelector('#app:not(.hidden)');
    await page.click('#langBtn');
    await page.waitForFunction(() => document.querySelector('#langBtn').textContent === 'বাংলা');
    const { audit } = await storedWhen((d) => d.settings.language === 'en');
    assert.equal(audit.length, 1000);
    assert.equal(audit[0].action, 'ভাষা');
    assert.equal(audit[1].id, 'old-0');
    assert.equal(audit[999].id, 'old-998');
    await page.click('#langBtn');
    await page.waitForFunction(() => document.querySelector('#langBtn').textContent === 'EN');
  });

  test('a page the host does not let in says that it could not load the data', async () => {
    const stranger = await browser.newContext();
    try {
      const lost = await openPage(stranger, `${host.origin}/?desktop=1`); // no run key, so no session cookie
      await lost.waitForSelector('#toast .toast-item.bad');
      assert.match(await lost.textContent('#loginMsg'), /^ডেটা লোড করা যায়নি: /);
      await lost.fill('#loginMobile', '01712345678');
      await lost.click('#loginBtn');
      assert.ok(await lost.isVisible('#login'));
      assert.match(await lost.textContent('#loginMsg'), /^ডেটা লোড করা যায়নি: /);
    } finally {
      await stranger.close();
    }
  });

  test('a save the host refuses ends in a failure message, not a success', async () => {
    await enterApp(page);
    await goTo(page, 'taxes');
    const before = readFileSync(host.dataFile, 'utf8');
    await context.clearCookies(); // the host now refuses every data route
    await page.click('#content [data-add="taxes"]');
    await fillForm(page, { owner: 'প্রত্যাখ্যাত', year: '১৪৩৫' });
    let mark = await toastMark(page);
    await page.click('#recordForm button[type=submit]');
    await waitForToast(page, mark, { bad: true });
    const shown = await toastsSince(page, mark);
    assert.deepEqual(shown.map((t) => t.bad), [true], 'one failure and no success');
    assert.match(shown[0].text, /অনুমতি নেই/, "the host's reason, in the page's language");
    assert.ok(await page.isVisible('#recordForm'), 'the form stays open with the typed values');
    assert.equal(readFileSync(host.dataFile, 'utf8'), before);

    // Let the page in again: the same form saves the record once, not twice.
    await context.addCookies([{ name: 'zk_session', value: host.key, url: host.origin }]);
    mark = await toastMark(page);
    await submitForm(page);
    await waitForToast(page, mark, 'তথ্য সংরক্ষণ হয়েছে');
    assert.equal(readDataFile(host).taxes.filter((t) => t.owner === 'প্রত্যাখ্যাত').length, 1);

    await context.clearCookies();
    try {
      mark = await toastMark(page);
      await page.click('#backupBtn');
      await waitForToast(page, mark, { bad: true });
    } finally {
      await context.addCookies([{ name: 'zk_session', value: host.key, url: host.origin }]);
    }
  });
});

// The text of the files in which a browser profile keeps its Local Storage.
function storageOnDisk(profile) {
  const folder = join(profile, 'Default', 'Local Storage', 'leveldb');
  if (!existsSync(folder)) return '';
  return readdirSync(folder).map((name) => {
    try {
      return readFileSync(join(folder, name), 'latin1');
    } catch {
      return ''; // replaced while it was listed
    }
  }).join('');
}

describe('a restart of the program', () => {
  // The app window closes before the program stops, as it does for a user; the
  // browser profile (and with it the origin's storage) stays on disk between runs.
  test('keeps the local account and the theme', async () => {
    const profile = await mkdtemp(join(tmpdir(), 'zk-profile-'));
    let host = await startHost();
    let context;
    try {
      context = await launchPersistent(profile);
      let page = await openPage(context, host.url);
      await registerAndSignIn(page);
      await page.click('#themeBtn');
      // The browser commits storage to disk a moment after a write; a real window
      // stays open longer than a test does, so wait until both entries are on disk.
      await waitFor(() => ['zarto_kelpin_account_v4', 'zarto_kelpin_theme_v4'].every((k) => storageOnDisk(profile).includes(k)),
        { what: 'the account and the theme on disk' });
      await context.close();
      const { home, port } = host;
      await host.stop();

      host = await startHost({ home });
      assert.equal(host.port, port, 'the program asks for its earlier port again');
      context = await launchPersistent(profile);
      page = await openPage(context, host.url);
      // The stored account fills the field once the document has loaded.
      await page.waitForFunction(() => document.querySelector('#loginMobile').value !== '');
      assert.equal(await page.inputValue('#loginMobile'), '01712345678');
      assert.ok(await page.evaluate(() => document.documentElement.classList.contains('light')));
      assert.ok(await page.isVisible('#login'), 'the session ended with the window');
      await signIn(page, '01712345678', 'pass1234');
      await page.waitForSelector('#app:not(.hidden)');
    } finally {
      await context?.close();
      await host.stop();
      await removeHome(host.home);
      await rm(profile, { recursive: true, force: true });
    }
  });
});

describe('browser mode (?web=1)', () => {
  let host;
  let browser;
  let context;
  let page;

  before(async () => {
    host = await startHost();
    browser = await launchBrowser();
    context = await browser.newContext({ viewport: { width: 940, height: 690 }, acceptDownloads: true });
    page = await openPage(context, `${host.origin}/?web=1`);
  });

  after(async () => {
    await browser?.close();
    await host?.stop();
    await removeHome(host.home);
  });

  test('keeps the document in the browser and leaves the host file alone', async () => {
    assert.ok(!(await page.evaluate(() => document.documentElement.classList.contains('desktop-host'))));
    assert.equal(await page.textContent('#downloadAppBtn b'), 'উইন্ডোজ অ্যাপ ডাউনলোড');
    assert.equal(await page.evaluate(() => localStorage.getItem('zarto_kelpin_browser_state_v5')), null);
    const hostFile = readFileSync(host.dataFile, 'utf8');

    await registerAndSignIn(page);
    await goTo(page, 'tasks');
    assert.equal(await page.textContent('#content .count-pill'), 'মোট ৩');
    await page.click('#content [data-add="tasks"]');
    await fillForm(page, { title: 'ব্রাউজার কাজ', client: 'ক', fee: '12000', paid: '7000' });
    await submitForm(page);

    await page.reload();
    await page.waitForSelector('#app:not(.hidden)');
    const stored = await page.evaluate(() => JSON.parse(localStorage.getItem('zarto_kelpin_browser_state_v5')));
    assert.equal(stored.schemaVersion, 5);
    assert.equal(stored.tasks[0].title, 'ব্রাউজার কাজ');
    assert.equal(stored.tasks[0].due, '5000');
    assert.equal(stored.tasks.length, 4);
    assert.equal(readFileSync(host.dataFile, 'utf8'), hostFile);

    await goTo(page, 'tasks');
    const csv = await downloadText(page, '#content [data-export="tasks"]');
    assert.equal(csv.name, `Zarto-tasks-${today()}.csv`);
    assert.ok(csv.text.split('\r\n')[1].startsWith('"ব্রাউজার কাজ","ক","","","5000",""'));
  });

  test('narrow windows drop the visual panel; print drops the frame around the page', async () => {
    const gate = await browser.newPage({ viewport: { width: 851, height: 690 } });
    await gate.goto(`${host.origin}/?web=1`);
    assert.ok(await gate.isVisible('.login-visual'));
    await gate.setViewportSize({ width: 850, height: 690 });
    assert.ok(!(await gate.isVisible('.login-visual')));
    assert.ok(await gate.isVisible('#loginBtn'));
    await gate.close();

    await enterApp(page);
    await goTo(page, 'clients');
    await page.emulateMedia({ media: 'print' });
    for (const hidden of ['aside', 'header', '.toolbar']) assert.ok(!(await page.isVisible(hidden)), hidden);
    assert.ok(await page.isVisible('#tableHost table'));
    await page.emulateMedia({ media: 'screen' });
    assert.ok(await page.isVisible('aside'));
  });

  test('the service worker caches the app and serves it while offline', async () => {
    await enterApp(page);
    const cached = await page.evaluate(async () => {
      await navigator.serviceWorker.ready;
      const cache = await caches.open('zarto-kelpin-v5');
      return (await cache.keys()).map((r) => new URL(r.url).pathname).sort();
    });
    // Every file of the client, in its subfolders too, except the worker itself.
    const files = readdirSync(`${repoRoot}/web`, { recursive: true, withFileTypes: true })
      .filter((e) => e.isFile() && e.name !== 'service-worker.js')
      .map((e) => '/' + relative(`${repoRoot}/web`, join(e.parentPath, e.name)));
    assert.ok(files.includes('/features/dashboard/page.js'));
    for (const asset of ['/', ...files]) assert.ok(cached.includes(asset), asset);
    await context.setOffline(true);
    try {
      await page.reload();
      await page.waitForSelector('#app:not(.hidden)');
      assert.equal(await page.textContent('#pageTitle'), 'ড্যাশবোর্ড');
    } finally {
      await context.setOffline(false);
    }
  });

  test('attachments live in the browser store', async () => {
    await attachmentRoundTrip(context, page, 'idb:');
  });

  test('unreadable stored data starts from the demo document; normalization fills gaps', async () => {
    const seed = JSON.parse(readFileSync(`${repoRoot}/host/demo_seed.json`, 'utf8'));
    const result = await page.evaluate(async () => {
      localStorage.setItem('zarto_kelpin_browser_state_v5', '{not json');
      const fromGarbage = await zartoAPI.load();
      localStorage.setItem('zarto_kelpin_browser_state_v5',
        JSON.stringify({ clients: 'oops', extra: 1, settings: { language: 'en', theme: undefined } }));
      const partial = await zartoAPI.load();
      return { fromGarbage, partial };
    });
    assert.deepEqual(result.fromGarbage, seed);
    assert.deepEqual(result.partial.clients, []);
    assert.deepEqual(result.partial.documents, []);
    assert.equal(result.partial.extra, 1);
    assert.equal(result.partial.settings.language, 'en');
    assert.equal(result.partial.settings.theme, 'dark');
    assert.equal(result.partial.settings.serviceFee, '5000');
  });

  test('CSV text: byte-order mark, quoted fields, doubled quotes, CR LF between rows only', async () => {
    const [download] = await Promise.all([
      page.waitForEvent('download'),
      page.evaluate(() => zartoAPI.exportCsv({ name: 'x', columns: [{ label: 'A', key: 'a' }, { label: 'B', key: 'b' }],
        rows: [{ a: 'say "hi"', b: 'line\nbreak, comma' }, { a: 5 }] })),
    ]);
    const text = readFileSync(await download.path(), 'utf8');
    assert.equal(text, '\uFEFF"A","B"\r\n"say ""hi""","line\nbreak, comma"\r\n"5",""');
    const [empty] = await Promise.all([
      page.waitForEvent('download'),
      page.evaluate(() => zartoAPI.exportCsv({ name: 'y', columns: [{ label: 'A', key: 'a' }], rows: [] })),
    ]);
    assert.equal(readFileSync(await empty.path(), 'utf8'), '\uFEFF"A"\r\n');
  });
});
