// The client with a large document: what a save posts, and a record list of 10,000 that
// draws only what is in view yet filters, scrolls and edits like a short one.
import { test, describe, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { dirname } from 'node:path';
import { folders, makeHome, removeHome, startHost, waitFor } from '../http/harness.mjs';
import { documentSource, summaryOf } from '../../web/core/dashboard-figures.js';
import { localDay } from '../../web/core/dates.js';
import { FIRST_PAGE_KEY } from '../../web/doc/first-page.js';
import { makeOfficeDoc, writeDataFile } from './bigdoc.mjs';
import { launchBrowser, recordToasts, toastMark, waitForToast, withSourceModules } from './helpers.mjs';

const SESSION = { mobile: '01711000000', name: 'পরীক্ষক' };

let browser;
before(async () => {
  browser = withSourceModules(await launchBrowser());
});
after(async () => {
  await browser?.close();
});

// The program started on `doc` (written as its data file first), or on its demo document.
async function startOn(doc) {
  const home = await makeHome();
  if (doc) writeDataFile(folders(home).dataFile, doc);
  return startHost({ home });
}

// The program started on a data file holding `text` byte for byte.
async function startOnText(text) {
  const home = await makeHome();
  mkdirSync(dirname(folders(home).dataFile), { recursive: true });
  writeFileSync(folders(home).dataFile, text);
  return startHost({ home });
}

async function stopHost(host) {
  await host.stop().catch(() => host.kill());
  await removeHome(host.home);
}

// The app signed in. Every body posted to /api/state is kept in window.__posted with the
// members it left to the host, read from the page's own fetch call, so the test sees the
// very bytes the client sends.
// `now`, when given, is the moment the page's clock stands still at.
async function openApp(host, { now } = {}) {
  const context = await browser.newContext({ viewport: { width: 1100, height: 800 } });
  await context.addInitScript((s) => {
    sessionStorage.setItem('zarto_kelpin_session_v4', JSON.stringify(s));
    window.__posted = [];
    const realFetch = window.fetch;
    window.fetch = function (url, init) {
      if (init && init.method === 'POST' && String(url).endsWith('/api/state')) {
        const kept = (init.headers && init.headers['X-Kept-Members']) || '';
        window.__posted.push({ body: init.body, kept: kept ? kept.split(',') : [] });
      }
      return realFetch.apply(this, arguments);
    };
  }, SESSION);
  const page = await context.newPage();
  await recordToasts(page);
  page.errors = [];
  page.on('pageerror', (e) => page.errors.push(e.message));
  page.on('dialog', (d) => d.accept());
  if (now) await page.clock.setFixedTime(now);
  await page.goto(host.url);
  await page.waitForSelector('#app:not(.hidden) #content .dashboard-heading');
  return { context, page };
}

const goTo = (page, key) => page.click(`#nav [data-nav="${key}"]`);

async function submitForm(page, values) {
  for (const [name, value] of Object.entries(values)) {
    const control = page.locator(`#recordForm [name="${name}"]`);
    if ((await control.evaluate((el) => el.tagName)) === 'SELECT') await control.selectOption({ label: value });
    else await control.fill(value);
  }
  await page.click('#recordForm button[type="submit"]');
  await page.waitForSelector('#recordForm', { state: 'detached' });
}

// The first page the client makes of its document, then JSON.stringify of the document:
// what a save stores, the first page as of the day the last save made it (a midnight may
// have passed since).
function documentAsSaved(page) {
  return page.evaluate(async () => {
    const { state } = await import('./core/state.js');
    const { FIRST_PAGE_KEY } = await import('./doc/first-page.js');
    const { documentSource, summaryOf } = await import('./core/dashboard-figures.js');
    const posted = await new Response(window.__posted.at(-1).body).text();
    const day = JSON.parse(posted)[FIRST_PAGE_KEY].summary.day;
    const made = { summary: summaryOf(documentSource(state.db), day), settings: state.db.settings };
    return '{' + JSON.stringify(FIRST_PAGE_KEY) + ':' + JSON.stringify(made) + ',' + JSON.stringify(state.db).slice(1);
  });
}

describe('saving', () => {
  test('after each of a series of edits the data file holds the first page, then exactly JSON.stringify of the document, though only the changed members were sent', async () => {
    // Enough clients that their JSON is kept in several pieces; the edits land in the
    // middle, at the front and before the end of the list. Each step names the member it
    // changes, which its save must send; the taxes never change, and are left to the host
    // (but for the save after the demo reset, whose data file the page has not read).
    const host = await startOn(makeOfficeDoc({ count: 3, counts: { clients: 1234 } }));
    const { context, page } = await openApp(host);
    const editClient = async (id, values) => {
      await goTo(page, 'clients');
      await page.fill('#q', `"${id}"`);
      await page.click(`#tableHost [data-edit="clients"][data-id="${id}"]`);
      await submitForm(page, values);
    };
    try {
      const steps = [
        ['edit a client in the middle in place', 'clients', () =>
          editClient('clients-700', { name: 'শাহানা "বেগম" \\ নতুন\u2028লাইন', notes: 'ট্যাব\tও ইমোজি 😀' })],
        ['add a client at the front', 'clients', async () => {
          await goTo(page, 'clients');
          await page.click('#content [data-add="clients"]');
          await submitForm(page, { name: 'নতুন গ্রাহক', mobile: '01722222222' });
        }],
        ['edit the same client again', 'clients', () => editClient('clients-700', { mobile: '01811111111' })],
        ['delete a client near the front', 'clients', async () => {
          await goTo(page, 'clients');
          await page.fill('#q', '"clients-100"');
          await page.click('#tableHost [data-delete="clients"][data-id="clients-100"]');
          await page.waitForSelector('#tableHost [data-id="clients-100"]', { state: 'detached' });
        }],
        ['edit the last client', 'clients', () => editClient('clients-1233', { village: 'শেষ গ্রাম' })],
        ['add a deed', 'deeds', async () => {
          await goTo(page, 'deeds');
          await page.click('#content [data-add="deeds"]');
          await submitForm(page, { deedNo: 'D-1/2027', deedType: 'হেবা', seller: 'ক', buyer: 'খ', stampCost: '12.5' });
        }],
        ['delete a land record', 'lands', async () => {
          await goTo(page, 'lands');
          await page.click('#tableHost [data-delete="lands"][data-id="lands-1"]');
          await page.waitForSelector('#tableHost [data-id="lands-1"]', { state: 'detached' });
        }],
        ['save the office settings', 'settings', async () => {
          await goTo(page, 'settings');
          await page.fill('#biz', 'নতুন অফিস');
          await page.click('[data-save-office]');
        }],
        ['switch the language', 'settings', () => page.click('#langBtn')],
        ['edit after the demo data was put back', 'tasks', async () => {
          await goTo(page, 'settings');
          const mark = await toastMark(page);
          await page.click('[data-reset-demo]');
          // The language was switched to English the step before.
          await waitForToast(page, mark, 'Demo data put back');
          await goTo(page, 'tasks');
          await page.click('#tableHost [data-edit="tasks"][data-id="demo-task-1"]');
          await submitForm(page, { paid: '9000' });
        }],
      ];
      let posts = 0;
      for (const [what, changed, step] of steps) {
        await step();
        await page.waitForFunction((n) => window.__posted.length > n, posts);
        await page.evaluate(async () => (await import('./core/saving.js')).savesSettled());
        const sent = await page.evaluate((n) => window.__posted.slice(n).map((p) => p.kept), posts);
        posts += sent.length;
        assert.equal(readFileSync(host.dataFile, 'utf8'), await documentAsSaved(page), what);
        const kept = sent.at(-1);
        assert.ok(!kept.includes(changed) && !kept.includes('audit'), `${what}: ${kept}`);
        if (changed === 'tasks') {
          // Some members left to the host first, which refused: the file the page read was
          // replaced since. Then the whole document.
          assert.ok(sent.length === 2 && sent[0].length > 0 && kept.length === 0, `${what}: ${sent}`);
        } else {
          assert.ok(sent.length === 1 && kept.includes('taxes'), `${what}: ${sent}`);
        }
      }
      assert.deepEqual(page.errors, []);
    } finally {
      await context.close();
      await stopHost(host);
    }
  });
});

describe('reading the stored document', () => {
  // Without a head, as an older version or a hand left it; and behind the head a save
  // writes, whose chunks the reader first takes from the stored bytes as they are.
  const heads = [['without the head a save writes', ''], ['behind the head a save writes', `{"${FIRST_PAGE_KEY}":{},`]];
  for (const [what, head] of heads) test(`a pretty-printed file of odd members ${what} reads as JSON.parse reads it; its search texts and first save are exact`, async () => {
    // Records long enough to come to the page in several pieces and to make several save
    // chunks, with what a reader that splits the text must not split on inside strings.
    const clients = Array.from({ length: 1300 }, (_, i) => ({
      id: `c-${i}`,
      name: `গ্রাহক ${i}, [বন্ধনী] {ও} "উদ্ধৃতি" \\ ] } ,`,
      notes: i % 2 ? 'ইমোজি 😀\u2028লাইন' : 'Mixed CASE য়',
    }));
    const pretty = (v) => JSON.stringify(v, null, 2);
    // Written by hand: a repeated key (the last value counts, in the first place), a key
    // that must stay a member rather than become the prototype, escapes JSON.stringify
    // writes otherwise, and a collection holding what is no record.
    const text = `${head || '\n{ '}"schemaVersion" : 5,\n "clients": [],\n "lands" : [ 1 , null, "x" , [2], {"id":"l-1","owner":"\\u0041\\/"} ],\n` +
      ` "__proto__": {"polluted": true},\n "deeds": [ ],\n "clients": ${pretty(clients)},\n` +
      ` "settings": {"language": "bn", "businessName": "অফিস"}, "audit": []\n}\n`;
    const expected = JSON.parse(text);
    delete expected[FIRST_PAGE_KEY];
    const host = await startOnText(text);
    const { context, page } = await openApp(host);
    try {
      const read = await page.evaluate(async () => {
        const { documentLoaded, state } = await import('./core/state.js');
        const { prepared, searchText } = await import('./doc/docjson.js');
        const { searchKey } = await import('./core/text.js');
        // The dashboard may be drawn before the document is in; its preparation starts then.
        await documentLoaded();
        await prepared();
        const wrongSearchTexts = [];
        for (const value of Object.values(state.db)) {
          if (!Array.isArray(value)) continue;
          for (const r of value) if (searchText(r) !== searchKey(JSON.stringify(r))) wrongSearchTexts.push(r);
        }
        return {
          keys: Object.keys(state.db),
          members: JSON.stringify(state.db),
          plainPrototype: Object.getPrototypeOf(state.db) === Object.prototype && ({}).polluted === undefined,
          wrongSearchTexts,
        };
      });
      assert.deepEqual(read.keys.slice(0, Object.keys(expected).length), Object.keys(expected));
      const members = JSON.parse(read.members);
      for (const key of Object.keys(expected)) if (key !== 'settings') assert.deepEqual(members[key], expected[key], key);
      assert.equal(read.plainPrototype, true);
      assert.deepEqual(read.wrongSearchTexts, []);

      // The first save is made of the chunks the reader prepared, and of the members the
      // host keeps as the file holds them (written otherwise, but the same values).
      await page.click('#langBtn');
      await page.waitForFunction(() => window.__posted.length > 0);
      await page.evaluate(async () => (await import('./core/saving.js')).savesSettled());
      const stored = readFileSync(host.dataFile, 'utf8');
      assert.deepEqual(JSON.parse(stored), JSON.parse(await documentAsSaved(page)));
      assert.ok(stored.startsWith(`{"${FIRST_PAGE_KEY}":`));
      assert.deepEqual(page.errors, []);
    } finally {
      await context.close();
      await stopHost(host);
    }
  });
});

describe('a save soon after start', () => {
  test('asked for while the reader still makes the chunks of a file an older version wrote, it is written', async () => {
    // Without the head a save writes, the reader makes every chunk before the save can
    // have them; the save waits for them, and must not hold that work up meanwhile.
    const host = await startOn(makeOfficeDoc({ count: 2000 }));
    const { context, page } = await openApp(host);
    try {
      const early = await page.evaluate(async () => {
        const { documentLoaded } = await import('./core/state.js');
        const { prepared } = await import('./doc/docjson.js');
        await documentLoaded();
        let ready = false;
        prepared().then(() => (ready = true));
        document.querySelector('#langBtn').click();
        await Promise.resolve();
        return !ready;
      });
      assert.ok(early, 'the save was asked for before the reader was done');
      await page.waitForFunction(() => window.__posted.length > 0, null, { timeout: 60000 });
      await page.evaluate(async () => (await import('./core/saving.js')).savesSettled());
      assert.equal(readFileSync(host.dataFile, 'utf8'), await documentAsSaved(page));
      assert.deepEqual(page.errors, []);
    } finally {
      await context.close();
      await stopHost(host);
    }
  });
});

describe('the dashboard before the document', () => {
  test('the figures the reader sends ahead equal those the page works out from its own document', async () => {
    // Values that the figures must read exactly as the page does: both spellings of য়,
    // Bengali digits, amounts and dates of the wrong kind, what is no record, a repeated
    // collection (the last counts) and one that is no list, more overdue tasks than the due
    // panel lists, and closed hearings and tasks. The page's clock stands a hundred days
    // ahead: the figures are those of the page's day, whatever the worker's own clock says.
    const now = new Date(Date.now() + 100 * 86400000);
    const day = (offset) => {
      const d = new Date(now);
      d.setDate(d.getDate() + offset);
      return localDay(d);
    };
    const nukta = (text) => text.normalize('NFD');
    const income = ['আয়', nukta('আয়'), 'ব্যয়', nukta('ব্যয়'), 'অন্য', 5];
    const amounts = ['১২৫০', '300.5', 7, '', 'abc', null, { x: 1 }, 'Infinity', '-40', ' 12 '];
    const incomeExpense = Array.from({ length: 60 }, (_, i) => ({
      id: `ie-${i}`,
      type: income[i % income.length],
      amount: amounts[i % amounts.length],
      date: i % 9 === 8 ? 20260101 : day(-(i % 10)),
      party: `পক্ষ ${i}`,
    }));
    const statuses = ['চলমান', 'সম্পন্ন', nukta('বাতিল'), '', 'অপেক্ষমাণ', 3];
    const tasks = Array.from({ length: 80 }, (_, i) => ({
      id: `t-${i % 70}`,
      title: `কাজ ${i}`,
      client: i % 4 ? `গ্রাহক ${i}` : '',
      status: statuses[i % statuses.length],
      due: amounts[(i + 3) % amounts.length],
      dueDate: i % 11 === 10 ? 'not a date' : day(20 - i),
    }));
    const mutations = Array.from({ length: 30 }, (_, i) => ({
      id: `m-${i}`,
      caseNo: `NM-${i}`,
      applicant: i % 3 ? `আবেদনকারী ${i}` : '',
      hearingDate: i % 7 ? day(15 - i) : '',
      status: ['শুনানি', 'অনুমোদিত', nukta('খতিয়ান প্রস্তুত'), 'বাতিল'][i % 4],
    }));
    const deeds = (from) => [null, 7, ...Array.from({ length: 14 }, (_, i) => ({ id: `d-${from + i}`, deedNo: `D-${i}`, deedDate: day(-i), buyer: 'ক', serviceFee: '১০০' }))];
    const json = JSON.stringify;
    const text = `{"schemaVersion":5,"clients":[{"id":"c1"},null,[1],"x",{"id":"c2"}],"deeds":${json(deeds(0))},` +
      `"lands":${json([1, { id: 'l1' }, { id: 'l2' }, { id: 'l3' }])},"incomeExpense":${json(incomeExpense)},` +
      `"tasks":${json(tasks)},"mutations":${json(mutations)},"taxes":{"not":"a list"},"deeds":${json(deeds(100))},` +
      `"settings":{"language":"bn","latinDigits":"on"}}`;
    const host = await startOnText(text);
    let context;
    try {
      let page;
      ({ context, page } = await openApp(host, { now }));
      const figures = await page.evaluate(async () => {
        const { readDocument } = await import('./doc/docread.js');
        const { dashboardFigures, documentSource } = await import('./core/dashboard-figures.js');
        const { localDay } = await import('./core/dates.js');
        const { documentLoaded, state } = await import('./core/state.js');
        await documentLoaded();
        let ahead = null;
        await readDocument('/api/state', { onFigures: (sent) => (ahead = sent) });
        const plain = (value) => JSON.parse(JSON.stringify(value, (k, v) => (v instanceof Map ? [...v] : v)));
        return { ahead: plain(ahead.figures), page: plain(dashboardFigures(documentSource(state.db), localDay())) };
      });
      assert.deepEqual(figures.ahead, figures.page);
      // The fixture reaches what it is meant to: counted records, the repeated collection,
      // the due panel's overdue entries beyond those it lists.
      assert.deepEqual([figures.page.clients, figures.page.lands, figures.page.deeds], [2, 3, 14]);
      assert.equal(figures.page.recent.deeds[0].id, 'd-100');
      assert.ok(figures.page.due.older > 0 && figures.page.income > 0 && figures.page.expense > 0);
      assert.deepEqual(page.errors, []);
    } finally {
      await context?.close();
      await stopHost(host);
    }
  });

  test('a document that fails to parse after the first page could be drawn leaves the sign-in form saying why', async () => {
    // The collections the figures read are sound; a later one holds what the outline
    // passes and the parse refuses.
    const host = await startOnText('{"tasks":[{"id":"t1","status":"চলমান"}],"documents":[{"id":"d1","size":tru}]}');
    const context = await browser.newContext();
    try {
      await context.addInitScript((s) => sessionStorage.setItem('zarto_kelpin_session_v4', JSON.stringify(s)), SESSION);
      const page = await context.newPage();
      await page.goto(host.url);
      await page.waitForFunction(() => document.querySelector('#loginMsg').textContent !== '');
      assert.match(await page.textContent('#loginMsg'), /not valid JSON/);
      assert.ok(await page.isVisible('#login'));
      assert.ok(await page.isHidden('#app'));
    } finally {
      await context.close();
      await stopHost(host);
    }
  });

  test('a first page stored ahead of the document is drawn first, and drawn again when the records do not bear it out', async () => {
    // Stored by a save before the third client came in (the file edited since, say): the
    // first page counts two clients, the records three. Enough other records that the
    // app draws its dashboard from the first page long before it has the document.
    const doc = makeOfficeDoc({ count: 3, counts: { documents: 3000 } });
    doc.settings.language = 'en';
    const older = structuredClone(doc);
    older.clients.pop();
    const stored = { summary: summaryOf(documentSource(older), '2020-01-01'), settings: older.settings };
    const host = await startOnText(`{"${FIRST_PAGE_KEY}":${JSON.stringify(stored)},${JSON.stringify(doc).slice(1)}`);
    let context;
    try {
      let page;
      ({ context, page } = await openApp(host));
      const firstCard = '#content .primary-stats .card b';
      await page.waitForFunction((selector) => document.querySelector(selector).textContent === '3', firstCard);
      const read = await page.evaluate(async () => {
        const { readDocument } = await import('./doc/docread.js');
        const { prepare } = await import('./doc/docjson.js');
        let ahead = null;
        let stale = false;
        const doc = await readDocument('/api/state', { onFigures: (sent) => (ahead = sent), onStale: () => (stale = true) });
        await prepare(doc); // after the reader's own preparation, which the check ends
        return { aheadClients: ahead.figures.clients, stale, keys: Object.keys(doc) };
      });
      assert.deepEqual(read, { aheadClients: 2, stale: true, keys: Object.keys(doc) });
      assert.deepEqual(page.errors, []);
    } finally {
      await context?.close();
      await stopHost(host);
    }
  });
});

describe('a list of 10,000 records', () => {
  const COUNT = 10000;
  const doc = makeOfficeDoc({ counts: { clients: COUNT } });
  const clients = doc.clients;
  let host;
  before(async () => {
    host = await startOn(doc);
  });
  after(async () => {
    if (host) await stopHost(host);
  });

  const ids = (page) => page.$$eval('#tableHost tbody [data-edit]', (bs) => bs.map((b) => b.dataset.id));
  const matching = (q) => clients.filter((c) => JSON.stringify(c).toLowerCase().includes(q)).map((c) => c.id);
  const scrollTo = (page, where) =>
    page.evaluate((w) => {
      const wrap = document.querySelector('#tableHost .table-wrap');
      wrap.scrollTop = w === 'end' ? wrap.scrollHeight : wrap.scrollHeight * w;
    }, where);
  // The ids of the rows inside the visible part of the table.
  const visibleIds = (page) =>
    page.evaluate(() => {
      const wrap = document.querySelector('#tableHost .table-wrap').getBoundingClientRect();
      return [...document.querySelectorAll('#tableHost tbody tr')]
        .filter((tr) => {
          const r = tr.getBoundingClientRect();
          return r.top >= wrap.top && r.bottom <= wrap.bottom;
        })
        .map((tr) => tr.querySelector('[data-edit]').dataset.id);
    });

  test('shows the count, draws only what is in view, filters to the right rows and scrolls to the last', async () => {
    const { context, page } = await openApp(host);
    try {
      await goTo(page, 'clients');
      // Bengali mode counts in Bengali digits.
      const count = String(COUNT).replace(/[0-9]/g, (d) => '০১২৩৪৫৬৭৮৯'[d]);
      assert.equal(await page.textContent('#content .count-pill'), `মোট ${count}`);
      const drawn = await ids(page);
      assert.equal(drawn[0], clients[0].id);
      assert.ok(drawn.length < 200, `${drawn.length} rows drawn`);

      // A query of few matches shows exactly them; one of many shows the first of them.
      // Typing on narrows a query, deleting widens it again.
      for (const q of ['0170000912', 'গ্রাহক 123', 'গ্রাহক 12', 'গ্রাহক 125']) {
        await page.fill('#q', q);
        const expected = matching(q);
        const shown = await ids(page);
        if (expected.length < 100) assert.deepEqual(shown, expected, q);
        else assert.deepEqual(shown, expected.slice(0, shown.length), q);
      }

      await page.fill('#q', '');
      await scrollTo(page, 'end');
      const last = clients.at(-1).id;
      await page.waitForFunction((id) => {
        const b = document.querySelector(`#tableHost [data-edit][data-id="${id}"]`);
        const wrap = document.querySelector('#tableHost .table-wrap').getBoundingClientRect();
        return b && b.closest('tr').getBoundingClientRect().bottom <= wrap.bottom + 1;
      }, last);
      const atEnd = await visibleIds(page);
      assert.equal(atEnd.at(-1), last);
      // The rows in view are consecutive records, ending with the last.
      const start = clients.findIndex((c) => c.id === atEnd[0]);
      assert.deepEqual(atEnd, clients.slice(start, start + atEnd.length).map((c) => c.id));

      // On paper the whole list is printed; back on screen only the view is drawn again.
      const rowsAround = (event) => page.evaluate((e) => {
        window.dispatchEvent(new Event(e));
        return document.querySelectorAll('#tableHost tbody tr').length;
      }, event);
      assert.equal(await rowsAround('beforeprint'), COUNT);
      assert.ok((await rowsAround('afterprint')) < 200);
      assert.deepEqual(page.errors, []);
    } finally {
      await context.close();
    }
  });

  test('editing a record in a filtered, scrolled list edits that record', async () => {
    const { context, page } = await openApp(host);
    try {
      await goTo(page, 'clients');
      const q = 'গ্রাহক 1';
      await page.fill('#q', q);
      await scrollTo(page, 0.6);
      // The table draws the rows of the new place in a frame after the scroll.
      await page.waitForFunction(() => {
        const wrap = document.querySelector('#tableHost .table-wrap');
        const view = wrap.getBoundingClientRect();
        return wrap.scrollTop > 0 && [...document.querySelectorAll('#tableHost tbody tr')].some((tr) => {
          const r = tr.getBoundingClientRect();
          return r.top >= view.top && r.bottom <= view.bottom;
        });
      });
      const inView = await visibleIds(page);
      const expected = matching(q);
      const target = inView[Math.floor(inView.length / 2)];
      // What is in view is the middle of the matches, in order.
      const at = expected.indexOf(target);
      assert.ok(at > expected.length / 3, `${target} at ${at} of ${expected.length}`);
      assert.deepEqual(inView, expected.slice(expected.indexOf(inView[0]), expected.indexOf(inView[0]) + inView.length));

      await page.click(`#tableHost [data-edit="clients"][data-id="${target}"]`);
      const before = clients.find((c) => c.id === target);
      assert.equal(await page.inputValue('#recordForm [name="name"]'), before.name);
      await submitForm(page, { mobile: '01999999999' });
      await waitFor(() => readFileSync(host.dataFile, 'utf8').includes('01999999999'), { what: 'the save' });

      const stored = JSON.parse(readFileSync(host.dataFile, 'utf8')).clients;
      assert.equal(stored.length, COUNT);
      const changed = stored.filter((c) => c.mobile === '01999999999').map((c) => c.id);
      assert.deepEqual(changed, [target]);
      const after = stored.find((c) => c.id === target);
      assert.equal(after.name, before.name);
      assert.deepEqual(page.errors, []);
    } finally {
      await context.close();
    }
  });
});
