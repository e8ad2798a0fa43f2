// Redraws the pictures at the top of the README from the real program, at a common laptop
// screen's size (1366 × 768) on the demo document: `node tools/screenshots.mjs` after
// `make build`. The demo document gets a week of income so that the dashboard's chart has
// something to show. Each picture is a PNG of a few hundred KB at most.
import { mkdtemp, rm, stat, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { repoRoot } from '../tests/http/harness.mjs';
import {
  openPage, openSignedIn, startBrowserAndHost, stopBrowserAndHost, storeDocument,
} from '../tests/e2e/helpers.mjs';

const VIEWPORT = { width: 1366, height: 768 };

// Clients as an office's old spreadsheet holds them: one row lacks its name, one repeats
// a demo client's mobile number.
const CLIENTS_CSV = [
  'Name,Mobile No,NID,Date of Birth,Father,Village,District',
  'মোঃ করিম উদ্দিন,+8801711999888,19901234567890123,14/03/1985,আব্দুল হামিদ,গোড়াই,টাঙ্গাইল',
  'রহিমা খাতুন,1811222333,,02/11/1990,আব্দুল কাদের,বাঁশতৈল,টাঙ্গাইল',
  ',01911000000,,31/02/1990,,,',
  'মোঃ রফিকুল ইসলাম,01711234567,,,,,',
].join('\r\n');

function withWeekOfIncome(doc) {
  [4500, 12000, 0, 8000, 15500, 6000, 9500].forEach((amount, k) => {
    if (!amount) return;
    const d = new Date();
    d.setDate(d.getDate() - (6 - k));
    doc.incomeExpense.unshift({
      id: `shot-${k}`,
      type: 'আয়',
      head: 'দলিল লেখার ফি',
      date: d.toISOString().slice(0, 10),
      amount: String(amount),
      party: doc.clients[k % doc.clients.length].name,
      reference: `D-${1200 + k}/2026`,
    });
  });
  return doc;
}

async function shoot(page, name) {
  await page.mouse.move(VIEWPORT.width - 5, VIEWPORT.height - 5); // no hover glow
  await page.evaluate(() => document.querySelectorAll('#toast .toast-item').forEach((t) => t.remove()));
  await page.evaluate(() => document.fonts.ready);
  await page.waitForTimeout(400); // buttons fade between the themes
  const path = join(repoRoot, 'docs', name);
  await page.screenshot({ path });
  console.log(`docs/${name} ${Math.round((await stat(path)).size / 1024)} KB`);
}

// Switches the signed-in page to `lang` and `theme` with the header's own buttons.
async function setMode(page, lang, theme) {
  if ((await page.evaluate(() => document.documentElement.lang)) !== lang) await page.click('#langBtn');
  await page.waitForFunction((l) => document.documentElement.lang === l, lang);
  if ((await page.evaluate(() => document.documentElement.classList.contains('light'))) !== (theme === 'light')) {
    await page.click('#themeBtn');
  }
}

const dir = await mkdtemp(join(tmpdir(), 'zk-shots-'));
const csv = join(dir, 'clients-2025.csv');
await writeFile(csv, CLIENTS_CSV);
const { browser, host } = await startBrowserAndHost();
try {
  await storeDocument(host, withWeekOfIncome(await (await host.api('/api/state')).json()));

  const gate = await browser.newContext({ viewport: VIEWPORT });
  const signIn = await openPage(gate, host.url);
  await signIn.waitForSelector('#loginBtn');
  await shoot(signIn, 'signin.png');
  await gate.close();

  const { context, page } = await openSignedIn(browser, host, { viewport: VIEWPORT,
    session: { mobile: '01715000111', name: 'মোঃ মিজানুর রহমান' } });
  await shoot(page, 'dashboard.png');
  await setMode(page, 'bn', 'light');
  await shoot(page, 'dashboard-light.png');
  await setMode(page, 'en', 'light');
  await shoot(page, 'dashboard-en.png');
  await setMode(page, 'bn', 'dark');

  await page.click('#nav [data-nav="deeds"]');
  await page.click('#content [data-write-deed="demo-deed-1"]');
  await page.waitForSelector('#deedDraft h2');
  await shoot(page, 'draft-page.png');

  await page.click('#nav [data-nav="clients"]');
  await page.click('#content button:text-is("ইমপোর্ট")');
  await page.setInputFiles('.import-dialog input[type="file"]', csv);
  await page.waitForSelector('.import-counts');
  await shoot(page, 'import-page.png');
  await page.click('.modal [data-close]');

  await page.click('#nav [data-nav="calculator"]');
  await page.click('[data-calc-demo^="850000"]');
  await shoot(page, 'calculator.png');
  await page.click('#nav [data-nav="settings"]');
  await shoot(page, 'settings.png');
  await context.close();
} finally {
  await stopBrowserAndHost(browser, host);
  await rm(dir, { recursive: true, force: true });
}
