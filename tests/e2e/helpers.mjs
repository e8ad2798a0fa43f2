// Shared steps of the browser tests: Debian's chromium driven by playwright-core
// against the real program, started through the black-box harness.
import { readFileSync } from 'node:fs';
import { chromium } from 'playwright-core';

export const CHROMIUM_ARGS = ['--no-sandbox', '--disable-gpu', '--disable-background-networking',
  '--disable-component-update', '--disable-sync'];

export function launchBrowser() {
  return chromium.launch({ executablePath: process.env.ZK_CHROMIUM ?? '/usr/bin/chromium', args: CHROMIUM_ARGS });
}

// A browser whose profile lives in `dir`, so its storage outlasts the browser.
export function launchPersistent(dir) {
  return chromium.launchPersistentContext(dir, {
    executablePath: process.env.ZK_CHROMIUM ?? '/usr/bin/chromium',
    args: CHROMIUM_ARGS,
    viewport: { width: 940, height: 690 },
  });
}

// A page that fails the test run loudly when the client throws an uncaught error.
export async function openPage(context, url) {
  const page = await context.newPage();
  page.errors = [];
  page.on('pageerror', (e) => page.errors.push(e.message));
  page.on('dialog', (d) => d.accept());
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

export async function toastTexts(page, cls = '') {
  return page.$$eval(`#toast .toast-item${cls}`, (items) => items.map((i) => i.textContent));
}

export function waitForToast(page, text) {
  return page.waitForFunction((t) => [...document.querySelectorAll('#toast .toast-item')]
    .some((item) => item.textContent === t), text);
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
  await page.waitForSelector('#app:not(.hidden) #content .dashboard-heading');
  return { context, page };
}
