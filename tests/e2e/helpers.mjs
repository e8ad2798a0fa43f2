// Shared steps of the browser tests: Debian's chromium driven by playwright-core
// against the real program, started through the black-box harness.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { afterEach } from 'node:test';
import { chromium } from 'playwright-core';
import { removeHome, startHost } from '../http/harness.mjs';

export const CHROMIUM_ARGS = ['--no-sandbox', '--disable-gpu', '--disable-background-networking',
  '--disable-component-update', '--disable-sync'];

// Chromium and the other tools the tests use do not run under libfaketime's shifted clock
// (tools/loaded-test --midnight; Python's sleep, for one, fails under it): they are
// started on the real clock, and the browser's pages take the tests' time from PAGE_NOW.
export const REAL_CLOCK_ENV = Object.fromEntries(Object.entries(process.env)
  .filter(([name]) => name !== 'LD_PRELOAD' && name !== 'NO_FAKE_STAT' && !name.startsWith('FAKETIME')));

export function launchBrowser() {
  return chromium.launch({ executablePath: process.env.ZK_CHROMIUM ?? '/usr/bin/chromium', args: CHROMIUM_ARGS,
    env: REAL_CLOCK_ENV });
}

// `browser`, whose pages load the client's source files, one module each, in place of the
// bundle: for the tests that reach into the page's own modules (import('./core/state.js')
// in the page), which the bundle's copies of them are not at those addresses.
export function withSourceModules(browser) {
  const newContext = browser.newContext.bind(browser);
  browser.newContext = async (options) => {
    const context = await newContext(options);
    await context.addInitScript(() => {
      window.zkSourceModules = true;
    });
    return context;
  };
  return browser;
}

// A browser whose profile lives in `dir`, so its storage outlasts the browser.
export function launchPersistent(dir) {
  return chromium.launchPersistentContext(dir, {
    executablePath: process.env.ZK_CHROMIUM ?? '/usr/bin/chromium',
    args: CHROMIUM_ARGS,
    env: REAL_CLOCK_ENV,
    viewport: { width: 940, height: 690 },
  });
}

// Pages whose uncaught errors fail the test during which they were thrown.
const watched = new Set();

export function watchErrors(page) {
  page.errors = [];
  page.on('pageerror', (e) => page.errors.push(e.message));
  watched.add(page);
  return page;
}

afterEach(() => {
  const errors = [];
  for (const page of watched) {
    errors.push(...page.errors.splice(0));
    if (page.isClosed()) watched.delete(page);
  }
  assert.deepEqual(errors, [], 'uncaught errors in the page');
});

// A toast leaves the screen after a few seconds, which a busy machine can let pass before
// a test looks: so the page records each toast it shows, in order, as { text, bad }.
function recordToastsInPage() {
  if (window.zkToasts) return;
  window.zkToasts = [];
  const record = () => new MutationObserver((changes) => {
    for (const change of changes) {
      for (const node of change.addedNodes) {
        if (!node.classList?.contains('toast-item')) continue;
        window.zkToasts.push({ text: node.textContent, bad: node.classList.contains('bad') });
      }
    }
  }).observe(document.getElementById('toast'), { childList: true });
  // The toast box is part of the page's markup: there once the document is parsed.
  if (document.getElementById('toast')) record();
  else document.addEventListener('DOMContentLoaded', record);
}

// Records the toasts of the page's documents from now on (see toastMark).
export async function recordToasts(page) {
  await page.addInitScript(recordToastsInPage);
  await page.evaluate(recordToastsInPage);
}

// How many toasts the page has shown: the mark to take before an action, to wait for
// or read the toasts that came after it.
export const toastMark = (page) => page.evaluate(() => window.zkToasts.length);

// The toasts shown after `mark`, as { text, bad }.
export const toastsSince = (page, mark) => page.evaluate((m) => window.zkToasts.slice(m), mark);

// Waits for the first toast after `mark` that is `match`: its exact text, or
// { prefix, pattern: RegExp, bad: true/false } (any may be left out); resolves with it.
// Texts and prefixes compare in one Unicode form: the sources write য় both as one code
// point and as য + nukta. `options` go to Playwright's wait (a longer `timeout` for a long
// operation).
export async function waitForToast(page, mark, match, options = {}) {
  const { text, prefix, pattern, bad } = typeof match === 'string' ? { text: match } : match;
  const handle = await page.waitForFunction(([m, want]) => window.zkToasts.slice(m).find((t) =>
    (want.text === undefined || t.text.normalize() === want.text.normalize()) &&
    (want.prefix === undefined || t.text.normalize().startsWith(want.prefix.normalize())) &&
    (want.source === undefined || new RegExp(want.source, want.flags).test(t.text)) &&
    (want.bad === undefined || t.bad === want.bad)),
  [mark, { text, prefix, source: pattern?.source, flags: pattern?.flags, bad }], options);
  return handle.jsonValue();
}

// The moment the clock of every page opened here stands still at (its timers still run),
// so that the page and the test agree on "today" even when a run crosses midnight. Taken
// when the test file starts, so the pages still live in the present.
export const PAGE_NOW = new Date();

export async function freezePageClock(page) {
  await page.clock.setFixedTime(PAGE_NOW);
}

// YYYY-MM-DD of the page's day, moved by `days`: the local day, or the UTC one that
// toISOString gives.
export function pageDay(days = 0, { utc = false } = {}) {
  const d = new Date(PAGE_NOW);
  d.setDate(d.getDate() + days);
  if (utc) return d.toISOString().slice(0, 10);
  const pad = (n) => String(n).padStart(2, '0');
  return `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;
}

// A page whose uncaught errors fail the test, whose clock stands at PAGE_NOW, whose
// toasts are recorded and whose dialogs are accepted.
export async function openPage(context, url) {
  const page = watchErrors(await context.newPage());
  page.on('dialog', (d) => d.accept());
  await freezePageClock(page);
  await recordToasts(page);
  await page.goto(url);
  return page;
}

export async function register(page, { name = 'রহিম উদ্দিন', mobile = '01712345678', password = 'pass1234',
  confirm = password } = {}) {
  await page.click('#registerTab');
  await page.fill('#registerName', name);
  await page.fill('#registerMobile', mobile);
  await page.fill('#registerPassword', password);
  await page.fill('#registerConfirm', confirm);
  await page.click('#registerBtn');
  return page.textContent('#registerMsg');
}

export async function signIn(page, mobile, password) {
  await page.click('#loginTab');
  await page.fill('#loginMobile', mobile);
  await page.fill('#loginPassword', password);
  await page.click('#loginBtn');
}

export async function registerAndSignIn(page, account = {}) {
  const mobile = account.mobile ?? '01712345678';
  const password = account.password ?? 'pass1234';
  await register(page, { ...account, mobile, password });
  await signIn(page, mobile, password);
  await page.waitForSelector('#app:not(.hidden)');
}

export function readDataFile(host) {
  return JSON.parse(readFileSync(host.dataFile, 'utf8'));
}

// The text of the file the next click on `selector` downloads.
export async function downloadText(page, selector) {
  const [download] = await Promise.all([page.waitForEvent('download'), page.click(selector)]);
  const path = await download.path();
  return { name: download.suggestedFilename(), text: readFileSync(path, 'utf8') };
}

// Clicks a button whose confirmation is then cancelled, and checks that nothing was set
// off: no request that changes anything, no file choice. The click returns once the
// dialog is answered; a page task queued after it proves the handler has run to its end.
export async function cancelled(page, selector) {
  const started = [];
  const onRequest = (r) => r.method() !== 'GET' && started.push(r.url());
  const onChooser = () => started.push('file chooser');
  page.on('request', onRequest);
  page.on('filechooser', onChooser);
  const dialogs = page.dialogs.length; // the test's own record of the dialogs answered
  await page.click(selector);
  await page.evaluate(() => new Promise((r) => setTimeout(r)));
  page.off('request', onRequest);
  page.off('filechooser', onChooser);
  assert.equal(page.dialogs.length, dialogs + 1, 'one confirmation was asked');
  assert.deepEqual(started, []);
}

// Stores `doc` as the program's database document, as the client's save does.
export async function storeDocument(host, doc) {
  const saved = await host.api('/api/state', {
    method: 'POST',
    headers: { 'content-type': 'application/json' },
    body: JSON.stringify(doc),
  });
  if (!saved.ok) throw new Error(`saving the document: ${saved.status}`);
}

// A new browser context already signed in (the session the sign-in would store), with
// the program's dashboard open in it; as with openPage, client errors gather in
// `page.errors` and dialogs are accepted.
export async function openSignedIn(browser, host, { viewport = { width: 940, height: 690 }, acceptDownloads = false,
  session = { mobile: '01711000000', name: 'রহিম উদ্দিন' } } = {}) {
  const context = await browser.newContext({ viewport, acceptDownloads });
  await context.addInitScript((s) => sessionStorage.setItem('zarto_kelpin_session_v4', JSON.stringify(s)), session);
  const page = await openPage(context, host.url);
  await dashboardDrawn(page);
  return { context, page };
}

// The dashboard is shown and every part of the app laid out (it is laid out a part at a
// time, see web/ui/layout-parts.js), as a screenshot of it wants.
export async function dashboardDrawn(page) {
  await page.waitForSelector('#app:not(.hidden) #content .dashboard-heading');
  await page.waitForFunction(() => !document.querySelector('#app .later'));
}

export const BROWSER_STATE_KEY = 'zarto_kelpin_browser_state_v5';

// The address of the client in `mode`: the page the program opened (desktop) or the
// same origin with ?web=1 (browser mode, storage in the browser).
export const appUrl = (host, mode) => (mode === 'desktop' ? host.url : `${host.origin}/?web=1`);

// A fresh context already signed in in `mode` (the session a sign-in stores, so every tab of it
// enters the app), on the dashboard of the client in `mode` with `doc` stored first.
// Dialogs are accepted with their default answers.
export async function openSignedInAs(browser, host, mode, doc) {
  const context = await browser.newContext({ viewport: { width: 1100, height: 800 }, acceptDownloads: true });
  await context.addInitScript(() => sessionStorage.setItem('zarto_kelpin_session_v4',
    JSON.stringify({ mobile: '01711000000', name: 'পরীক্ষক' })));
  if (doc && mode === 'desktop') {
    const r = await host.api('/api/state', { method: 'POST', headers: { 'content-type': 'application/json' },
      body: JSON.stringify(doc) });
    if (!r.ok) throw new Error(`storing the document: ${r.status}`);
  }
  const page = await openTab(context, appUrl(host, mode));
  if (doc && mode === 'browser') {
    await page.evaluate(([k, v]) => localStorage.setItem(k, v), [BROWSER_STATE_KEY, JSON.stringify(doc)]);
    await page.reload();
    await page.waitForSelector('#app:not(.hidden) #content .dashboard-heading');
  }
  return { context, page };
}

// One more tab of a signed-in context, on the dashboard.
export async function openTab(context, url) {
  const page = await openPage(context, url);
  await dashboardDrawn(page);
  return page;
}

// The document as stored: the host's data file, or browser mode's Local Storage.
export async function storedDocument(host, mode, page) {
  if (mode === 'desktop') return readDataFile(host);
  return JSON.parse(await page.evaluate((k) => localStorage.getItem(k), BROWSER_STATE_KEY));
}

// The browser and the running program a test file shares, started in its `before` and
// stopped (the program's home removed) in its `after`.
export async function startBrowserAndHost(options) {
  const browser = await launchBrowser();
  const host = await startHost(options);
  return { browser, host };
}

export async function stopBrowserAndHost(browser, host) {
  await browser?.close();
  if (host) {
    await host.stop().catch(() => host.kill());
    await removeHome(host.home);
  }
}
