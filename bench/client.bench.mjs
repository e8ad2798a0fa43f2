// The client with an office's worth of records: Debian's chromium against the real program,
// whose data file holds a generated document (every field of every record filled) before
// it starts. First the app started as the user meets it, in a new browser process (the
// day's first start, then a later one); then windows opened beside a page that has read
// the document. Each figure is the median of several runs, printed with its target; the save
// is set beside its peer, the whole document posted by the page with nothing else to do
// (what every save sent before saves sent only their changed members).
import { createHash } from 'node:crypto';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { folders, makeHome, removeHome, repoRoot, startHost } from '../tests/http/harness.mjs';
import { makeOfficeDoc, savedText, writeDataFile } from '../tests/e2e/bigdoc.mjs';
import { launchBrowser, launchPersistent, withSourceModules } from '../tests/e2e/helpers.mjs';

const RUNS = 5;
// Records per collection: an office after many years, and a small one. ZK_BENCH_COUNTS
// (such as "2000") measures other sizes.
const COUNTS = (process.env.ZK_BENCH_COUNTS ?? '10000,1000').split(',').map(Number);
// ZK_BENCH_STARTS_ONLY=1 measures the starts in a new browser process alone.
const MiB = 1 << 20;
const LISTS = ['clients', 'lands', 'records', 'deeds', 'mutations', 'taxes', 'tasks', 'docs', 'accounts'];
const ACCOUNT = { name: 'পরীক্ষক', mobile: '01711000000', password: 'pass1234' };
const ACCOUNT_KEY = 'zarto_kelpin_account_v4';

// The account as registering it in the page stores it.
function accountJson() {
  const salt = 'benchsalt';
  const hash = createHash('sha256').update(salt + ACCOUNT.password).digest('hex');
  return JSON.stringify({ name: ACCOUNT.name, mobile: ACCOUNT.mobile, salt, hash });
}

// The host refuses a posted document above its cap; read it where it is defined.
const DOCUMENT_CAP = Number(
  readFileSync(join(repoRoot, 'host/store/document.hpp'), 'utf8')
    .match(/kMaxDocumentBytes = ([\d']+)/)[1]
    .replaceAll("'", ''),
);

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const fmt = (ms) => (ms >= 100 ? ms.toFixed(0) : ms.toFixed(1));

export function print(what, ms, target) {
  const verdict = target === undefined ? '' : `  (target <= ${target} ms) ${ms <= target ? 'ok' : 'MISSED'}`;
  console.log(`   ${what.padEnd(48)} ${fmt(ms).padStart(7)} ms${verdict}`);
}

// In the page: the time from the next input event (keydown, click, input) until `done`
// holds after a change of the page and a frame has been drawn; how long the page's thread
// spent in the handlers of that event; and the longest task seen meanwhile.
export function instrument() {
  window.__longTasks = [];
  new PerformanceObserver((list) => window.__longTasks.push(...list.getEntries())).observe({ type: 'longtask' });
  let handlerStart = 0;
  window.__handlerMs = 0;
  for (const type of ['keydown', 'input', 'click']) {
    window.addEventListener(type, () => (handlerStart = performance.now()), true);
    window.addEventListener(type, () => (window.__handlerMs += performance.now() - handlerStart), false);
  }
  window.__arm = (doneSource, root) => {
    const done = new Function(`return (${doneSource})`)();
    window.__handlerMs = 0;
    window.__pending = new Promise((resolve) => {
      let t0 = null;
      const start = (e) => {
        if (t0 === null) t0 = e.timeStamp;
      };
      const types = ['keydown', 'input', 'click'];
      for (const t of types) window.addEventListener(t, start, true);
      const observer = new MutationObserver(() => {
        if (t0 === null || !done()) return;
        observer.disconnect();
        for (const t of types) window.removeEventListener(t, start, true);
        requestAnimationFrame(() =>
          setTimeout(() => {
            const end = performance.now();
            const longest = Math.max(0, ...window.__longTasks.filter((l) => l.startTime + l.duration >= t0)
              .map((l) => l.duration));
            resolve({ total: end - t0, thread: window.__handlerMs, longest });
          }, 0),
        );
      });
      observer.observe(document.querySelector(root), { childList: true, subtree: true, characterData: true, attributes: true });
    });
  };
}

// Runs `action` with the page armed to time it until `done` holds after a change inside
// `root` (the whole page by default).
export async function timed(page, done, action, root = 'body') {
  await page.evaluate(([d, r]) => window.__arm(d, r), [done.toString(), root]);
  await action();
  return page.evaluate(() => window.__pending);
}

// The dashboard is drawn once its heading is there and none of its parts waits to be laid
// out (the page is laid out a part per task, from the top).
const DASHBOARD_DRAWN = () => document.querySelector('#content .dashboard-heading') && !document.querySelector('#app .later');

// The sign-in form is usable once it is shown with the stored account's mobile number in it.
const formUsable = () => {
  const mobile = document.querySelector('#loginMobile');
  return mobile.value !== '' && mobile.checkVisibility({ visibilityProperty: true });
};

// In a fresh window: the moment of the first frame that shows the sign-in form usable,
// told to the bench by a console message, so that nothing of the bench's own runs on the
// page's thread while it loads.
function watchSignInForm() {
  const check = () => {
    const mobile = document.querySelector('#loginMobile');
    if (!mobile || mobile.value === '' || !mobile.checkVisibility({ visibilityProperty: true })) {
      return requestAnimationFrame(check);
    }
    window.__usableAt = performance.now();
    console.debug('zk-sign-in-usable');
  };
  requestAnimationFrame(check);
}

// A window opened afresh, as a user meets it: from its opening (the page's time origin)
// to the sign-in form usable, then the password typed and the sign-in clicked at once to
// the dashboard drawn, and the longest task on the page over that whole span. The account
// is the one registered in this context; no session is kept between windows. The page is
// driven through the DevTools protocol alone: Playwright's own page scripts, evaluated on
// the page's thread at its first use, would stand in the measured span as a long task.
async function firstSignInFigures(context, url) {
  const usable = [];
  const signIn = [];
  const opened = [];
  let longest = 0;
  for (let i = 0; i < RUNS; i++) {
    const page = await context.newPage();
    const window = await signInOnce(page, url);
    usable.push(window.usable);
    signIn.push(window.signIn);
    opened.push(window.opened);
    longest = Math.max(longest, window.longest);
    await window.evaluate('sessionStorage.clear()');
    await window.detach();
    await page.close();
  }
  return { usable: median(usable), signIn: median(signIn), opened: median(opened), longest };
}

// One window's figures (see firstSignInFigures), `page` opened at `url`, signed in and left
// on the dashboard; `evaluate` runs an expression on the page through the protocol.
async function signInOnce(page, url) {
  const cdp = await page.context().newCDPSession(page);
  const evaluate = async (expression, awaitPromise = false) => {
    const reply = await cdp.send('Runtime.evaluate', { expression, awaitPromise, returnByValue: true });
    if (reply.exceptionDetails) throw new Error(reply.exceptionDetails.text);
    return reply.result.value;
  };
  const formShown = page.waitForEvent('console', { predicate: (m) => m.text() === 'zk-sign-in-usable', timeout: 300000 });
  await page.goto(url, { waitUntil: 'commit' });
  await formShown;
  const usable = await evaluate('window.__usableAt');
  await evaluate("document.querySelector('#loginPassword').focus()");
  await page.keyboard.type(ACCOUNT.password);
  const dashboardDrawn = DASHBOARD_DRAWN;
  await evaluate(`window.__arm(${JSON.stringify(dashboardDrawn.toString())}, 'body')`);
  const [x, y] = await evaluate(
    "(() => { const r = document.querySelector('#loginBtn').getBoundingClientRect(); return [r.x + r.width / 2, r.y + r.height / 2]; })()",
  );
  await page.mouse.click(x, y);
  const signIn = (await evaluate('window.__pending', true)).total;
  const all = await evaluate('({ end: performance.now(), longest: Math.max(0, ...window.__longTasks.map((l) => l.duration)) })');
  return { usable, signIn, opened: all.end, longest: all.longest, evaluate, detach: () => cdp.detach() };
}

// The sign-in once the page has loaded and prepared everything: what a user meets after
// signing out.
async function warmSignInFigure(page) {
  const times = [];
  for (let i = 0; i < RUNS; i++) {
    await page.evaluate(() => sessionStorage.clear());
    await page.reload();
    await page.waitForFunction(formUsable);
    await page.evaluate(async () => {
      const { documentLoaded } = await import('./core/state.js');
      if (documentLoaded) await documentLoaded();
      await new Promise((resolve) => setTimeout(resolve, 0)); // the preparation is started after the load
      await (await import('./doc/docjson.js')).prepared();
    });
    await page.fill('#loginPassword', ACCOUNT.password);
    const r = await timed(page, DASHBOARD_DRAWN, () => page.click('#loginBtn'));
    times.push(r.total);
  }
  return median(times);
}

async function openListFigures(page) {
  const figures = {};
  for (const key of LISTS) {
    const times = [];
    for (let i = 0; i < RUNS; i++) {
      await page.click('#nav [data-nav="dashboard"]');
      const r = await timed(page, () => document.querySelector('#tableHost tbody tr, #docsHost tbody tr'), () =>
        page.click(`#nav [data-nav="${key}"]`));
      times.push(r.total);
    }
    figures[key] = median(times);
  }
  return figures;
}

// Every keystroke of `text` typed into `selector`, timed to the change of `root`'s contents.
async function keystrokes(page, selector, root, text) {
  const totals = [];
  const threads = [];
  for (let i = 0; i < RUNS; i++) {
    await page.fill(selector, '');
    for (const ch of text) {
      const r = await timed(page, () => true, () => page.type(selector, ch), root);
      totals.push(r.total);
      threads.push(r.thread);
    }
  }
  return { total: median(totals), thread: median(threads) };
}

async function saveFigure(page) {
  const totals = [];
  let longest = 0;
  await page.click('#nav [data-nav="accounts"]');
  for (let i = 0; i < RUNS; i++) {
    await page.click('#tableHost tbody tr:nth-child(3) [data-edit]');
    await page.fill('#recordForm [name="amount"]', String(1000 + i));
    const r = await timed(
      page,
      () => [...document.querySelectorAll('#toast .toast-item')].some((t) => t.textContent === 'তথ্য সংরক্ষণ হয়েছে'),
      () => page.click('#recordForm button[type="submit"]'),
    );
    totals.push(r.total);
    longest = Math.max(longest, r.longest);
    await page.evaluate(() => document.querySelectorAll('#toast .toast-item').forEach((t) => t.remove()));
  }
  // The peer: the whole document, already made, posted from the page.
  const wholes = [];
  for (let i = 0; i < RUNS; i++) {
    wholes.push(await page.evaluate(async () => {
      const { state } = await import('./core/state.js');
      const body = new Blob([JSON.stringify(state.db)]);
      const t0 = performance.now();
      const res = await fetch('/api/state', { method: 'POST', headers: { 'Content-Type': 'application/json' }, body });
      if (!res.ok) throw new Error('the whole post was answered ' + res.status);
      return performance.now() - t0;
    }));
  }
  return { total: median(totals), longest, whole: median(wholes) };
}

async function heapMiB(page) {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('HeapProfiler.collectGarbage');
  const { usedSize } = await cdp.send('Runtime.getHeapUsage');
  await cdp.detach();
  return usedSize / MiB;
}

// Starts the program on a document of `count` records per collection and opens the client.
// The data file is as the client's save writes it, with the first page at its head; or,
// with `asSaved` false, the document alone, as an older version left it.
async function openOffice(browser, count, { asSaved = true } = {}) {
  const home = await makeHome();
  const doc = makeOfficeDoc({ count });
  const bytes = writeDataFile(folders(home).dataFile, doc, asSaved ? await savedText(doc) : JSON.stringify(doc));
  const host = await startHost({ home });
  const context = await browser.newContext({ viewport: { width: 1100, height: 800 } });
  await context.addInitScript(instrument);
  await context.addInitScript(watchSignInForm);
  await context.addInitScript(([key, account]) => localStorage.setItem(key, account), [ACCOUNT_KEY, accountJson()]);
  const page = await context.newPage();
  // A large document takes its time to load on a busy machine.
  page.setDefaultTimeout(300000);
  page.on('dialog', (d) => d.accept());
  await page.goto(host.url);
  // The page reads and prepares the document; the fresh windows the bench opens beside it
  // are timed once it is done, as a user's only window would be.
  const preparedAt = await page.evaluate(async () => {
    await (await import('./core/state.js')).documentLoaded();
    await new Promise((resolve) => setTimeout(resolve)); // the preparation starts once it is in
    await (await import('./doc/docjson.js')).prepared();
    return performance.now(); // since the page was opened
  });
  const close = async () => {
    await context.close();
    await host.stop().catch(() => host.kill());
    await removeHome(home);
  };
  return { page, bytes, close, url: host.url, preparedAt };
}

// The first sign-in on a data file without the first page a save stores at its head: the
// first start after an update, before the first save.
async function firstSignInWithoutFirstPage(browser, count) {
  const office = await openOffice(browser, count, { asSaved: false });
  try {
    return await firstSignInFigures(office.page.context(), office.url);
  } finally {
    await office.close();
  }
}

// The app as the desktop icon starts it: the host already running, then a new browser
// process (a profile of its own, as the app window has) opening the page. The day's first
// start comes to a profile without the client in its caches; the second to the same profile
// again, its caches kept (the browser then writes its compiled code of the client); a later
// one (the third and every start after it) finds that compiled code too. Each start signs
// in, then edits one record and saves it; the page loads the bundle, as served. Repeated
// with fresh profiles; each figure is the median of the rounds, the longest task also shown
// at its worst.
const START_ROUNDS = 3;
const STARTS = [
  ['first', "the day's first start", 1000],
  ['second', 'the second start (the browser writes its compiled code)', 600],
  ['later', 'a later start', 600],
];

async function coldStartFigures(count) {
  const home = await makeHome();
  const doc = makeOfficeDoc({ count });
  writeDataFile(folders(home).dataFile, doc, await savedText(doc));
  const host = await startHost({ home });
  const runs = Object.fromEntries(STARTS.map(([start]) => [start, []]));
  try {
    for (let round = 0; round < START_ROUNDS; round++) {
      const profile = mkdtempSync(join(tmpdir(), 'zk-bench-profile-'));
      try {
        for (const [start] of STARTS) runs[start].push(await startOnce(profile, host.url));
      } finally {
        rmSync(profile, { recursive: true, force: true });
      }
    }
  } finally {
    await host.stop().catch(() => host.kill());
    await removeHome(home);
  }
  const of = (list, pick) => median(list.map(pick));
  return Object.fromEntries(Object.entries(runs).map(([start, list]) => [start, {
    usable: of(list, (r) => r.usable),
    signIn: of(list, (r) => r.signIn),
    longest: of(list, (r) => r.longest),
    worstLongest: Math.max(...list.map((r) => r.longest)),
    save: { total: of(list, (r) => r.save.total), longest: of(list, (r) => r.save.longest) },
    heap: of(list, (r) => r.heap),
  }]));
}

// One start of the browser on `profile`: the window's figures, its first save and the heap.
async function startOnce(profile, url) {
  const context = await launchPersistent(profile);
  try {
    await context.addInitScript(instrument);
    await context.addInitScript(watchSignInForm);
    await context.addInitScript(([key, account]) => localStorage.setItem(key, account), [ACCOUNT_KEY, accountJson()]);
    const page = context.pages()[0] ?? (await context.newPage());
    page.setDefaultTimeout(300000);
    const window = await signInOnce(page, url);
    await window.detach();
    const save = await firstSave(page);
    const heap = await heapMiB(page);
    await page.evaluate(() => sessionStorage.clear());
    return { ...window, save, heap };
  } finally {
    await context.close();
  }
}

// The first edit of a window: one record of the accounts list changed and saved, timed from
// the click on save to the host's answer to the save, with the longest task meanwhile.
async function firstSave(page) {
  await page.click('#nav [data-nav="accounts"]');
  await page.click('#tableHost tbody tr:nth-child(3) [data-edit]');
  await page.fill('#recordForm [name="amount"]', '4321');
  const since = await page.evaluate(() => performance.now());
  const answered = page.waitForResponse((r) => r.request().method() === 'POST' && new URL(r.url()).pathname === '/api/state');
  const clicked = performance.now();
  await page.click('#recordForm button[type="submit"]');
  if (!(await answered).ok()) throw new Error('the first save was refused');
  const total = performance.now() - clicked;
  const longest = await page.evaluate((from) => Math.max(0, ...window.__longTasks
    .filter((l) => l.startTime + l.duration >= from).map((l) => l.duration)), since);
  return { total, longest };
}

function printColdStart(count, starts) {
  console.log(`\n   ${count} records per collection, the app started in a new browser process ` +
    `(medians of ${START_ROUNDS} fresh profiles)`);
  for (const [start, what, formTarget] of STARTS) {
    const s = starts[start];
    console.log(`   ${what}:`);
    print('   page start to sign-in form usable', s.usable, formTarget);
    print('   first sign-in to dashboard drawn', s.signIn, 400);
    print('   longest task, page start to dashboard', s.longest, 100);
    print('      at its worst', s.worstLongest);
    print('   first save of an edit, to answered', s.save.total, 600);
    print('      longest task meanwhile', s.save.longest, 100);
    const verdict = s.heap <= 150 ? 'ok' : 'MISSED';
    console.log(`   ${'   JS heap after the first save'.padEnd(48)} ${s.heap.toFixed(0).padStart(7)} MiB  (target <= 150 MiB) ${verdict}`);
  }
}

async function measure(browser, count) {
  const { page, bytes, close, url, preparedAt } = await openOffice(browser, count);
  try {
    console.log(`\n   ${count} records per collection, a ${(bytes / MiB).toFixed(1)} MiB document`);
    const first = await firstSignInFigures(page.context(), url);
    print('window opened to sign-in form usable', first.usable, 1000);
    print('first sign-in, clicked then, to dashboard drawn', first.signIn, 400);
    print('   window opened to dashboard drawn', first.opened);
    print('   longest task meanwhile', first.longest, 100);
    const older = await firstSignInWithoutFirstPage(browser, count);
    console.log('   the same, the file as an older version left it:');
    print('   window opened to sign-in form usable', older.usable);
    print('   first sign-in, clicked then, to dashboard drawn', older.signIn);
    print('warm sign-in to dashboard drawn', await warmSignInFigure(page), 400);
    // What follows is timed once the client has made its search texts and save chunks,
    // which it does in slices after start (awaited as the office was opened).
    print('page opened to the preparation done', preparedAt);
    const lists = await openListFigures(page);
    for (const key of LISTS) print(`open the ${key} list`, lists[key], 150);
    for (const key of ['accounts', 'clients']) {
      await page.click(`#nav [data-nav="${key}"]`);
      const k = await keystrokes(page, '#q', '#tableHost', 'রহিম 12');
      print(`keystroke in the ${key} filter to table updated`, k.total, 100);
      print(`   of it on the page's thread`, k.thread, 50);
    }
    await page.fill('#q', '');
    await page.click('#globalSearchBtn');
    const g = await keystrokes(page, '#gq', '#gresults', 'রহিম 12');
    print('keystroke in the global search to results shown', g.total, 100);
    await page.click('.modal [data-close]');
    console.log(`   ${'JS heap after visiting every list'.padEnd(48)} ${(await heapMiB(page)).toFixed(0).padStart(7)} MiB`);
    if (bytes > DOCUMENT_CAP) {
      console.log(`   the save is not measured here: the host takes documents up to ` +
        `${(DOCUMENT_CAP / MiB).toFixed(0)} MiB`);
      return { saved: false, bytes };
    }
    const s = await saveFigure(page);
    print('edit one record to save answered', s.total, 600);
    print('   longest task meanwhile', s.longest, 100);
    print('   peer: the whole document posted by the page', s.whole);
    console.log(`   save / peer ratio ${(s.total / s.whole).toFixed(2)}`);
    return { saved: true, bytes };
  } finally {
    await close();
  }
}

// The save alone, at the largest count whose document the host's cap admits.
async function measureSaveUnderCap(browser, count, bytes) {
  const fitting = Math.floor((count * DOCUMENT_CAP * 0.95) / bytes / 500) * 500;
  const office = await openOffice(browser, fitting);
  try {
    const { page } = office;
    await page.evaluate(() => sessionStorage.clear());
    await page.reload();
    await page.waitForFunction(formUsable);
    await page.fill('#loginPassword', ACCOUNT.password);
    await page.click('#loginBtn');
    await page.waitForSelector('#content .dashboard-heading');
    await page.evaluate(async () => {
      await (await import('./core/state.js')).documentLoaded(); // the dashboard may come before it
      await (await import('./doc/docjson.js')).prepared();
    });
    const s = await saveFigure(page);
    console.log(`\n   the save at ${fitting} records per collection, a ${(office.bytes / MiB).toFixed(1)} MiB document`);
    print('edit one record to save answered', s.total, 600);
    print('   longest task meanwhile', s.longest, 100);
    print('   peer: the whole document posted by the page', s.whole);
    console.log(`   save / peer ratio ${(s.total / s.whole).toFixed(2)}`);
  } finally {
    await office.close();
  }
}

export default async function bench() {
  for (const count of COUNTS) printColdStart(count, await coldStartFigures(count));
  if (process.env.ZK_BENCH_STARTS_ONLY) return;
  // The windows below reach into the page's modules (its document, its preparation), which
  // only the source files, one module each, offer at their addresses.
  const browser = withSourceModules(await launchBrowser());
  try {
    for (const count of COUNTS) {
      const { saved, bytes } = await measure(browser, count);
      if (!saved) await measureSaveUnderCap(browser, count, bytes);
    }
  } finally {
    await browser.close();
  }
}
