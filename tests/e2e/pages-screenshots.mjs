// Redraws the README's pictures of the dashboard, the cost calculator and the settings
// page from the real program: `node tests/e2e/pages-screenshots.mjs` after `make build`.
// The demo document gets a week of income so that the chart has something to show.
import { join } from 'node:path';
import { startHost, removeHome, repoRoot } from '../http/harness.mjs';
import { launchBrowser, openSignedIn, storeDocument } from './helpers.mjs';

const browser = await launchBrowser();
const host = await startHost();
try {
  const doc = await (await host.api('/api/state')).json();
  const week = [4500, 12000, 0, 8000, 15500, 6000, 9500];
  week.forEach((amount, k) => {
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
  await storeDocument(host, doc);
  // At the app window's size.
  const { context, page } = await openSignedIn(browser, host);
  const shot = async (name) => {
    await page.waitForTimeout(300);
    await page.screenshot({ path: join(repoRoot, 'docs', name) });
    console.log('docs/' + name);
  };
  await shot('dashboard.png');
  await page.click('#nav [data-nav="calculator"]');
  await page.click('[data-calc-demo^="850000"]');
  await page.evaluate(() => document.querySelectorAll('#toast .toast-item').forEach((t) => t.remove()));
  await shot('calculator.png');
  await page.click('#nav [data-nav="settings"]');
  await shot('settings.png');
  await context.close();
} finally {
  await browser.close();
  await host.stop().catch(() => host.kill());
  await removeHome(host.home);
}
