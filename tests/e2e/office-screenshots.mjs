// Redraws the README's pictures of the office tools from the real program:
// `node tests/e2e/office-screenshots.mjs` after `make build`. The demo document's
// hearing and task dates are moved next to today so that the due panel has something
// to show.
import { join } from 'node:path';
import { removeHome, repoRoot, startHost } from '../http/harness.mjs';
import { launchBrowser, openSignedIn, storeDocument } from './helpers.mjs';

function localDay(days) {
  const d = new Date();
  d.setDate(d.getDate() + days);
  const pad = (n) => String(n).padStart(2, '0');
  return `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;
}

const browser = await launchBrowser();
const host = await startHost();
try {
  const doc = await (await host.api('/api/state')).json();
  doc.mutations[0].hearingDate = localDay(3);
  doc.tasks[0].dueDate = localDay(-2);
  doc.tasks[1].dueDate = localDay(9);
  doc.tasks[1].status = 'চলমান';
  await storeDocument(host, doc);
  const { context, page } = await openSignedIn(browser, host);
  const shot = async (name) => {
    await page.mouse.move(930, 680);
    await page.evaluate(() => document.querySelectorAll('#toast .toast-item').forEach((t) => t.remove()));
    await page.waitForTimeout(300);
    await page.screenshot({ path: join(repoRoot, 'docs', name) });
    console.log('docs/' + name);
  };

  await page.$eval('.due-panel', (el) => el.scrollIntoView({ block: 'center' }));
  await shot('due.png');

  await page.click('#nav [data-nav="clients"]');
  await page.click('#content [data-ledger="demo-client-1"]');
  await page.waitForSelector('.ledger');
  await shot('ledger.png');

  await page.click('#nav [data-nav="deeds"]');
  await page.click('#content [data-view="deeds"][data-id="demo-deed-1"]');
  await shot('deed-words.png');
  await page.click('.modal [data-close]');

  await page.click('#nav [data-nav="accounts"]');
  await page.click('#content [data-receipt="demo-account-1"]');
  await page.waitForSelector('.receipt');
  await shot('receipt.png');
  await page.click('.receipt-card [data-close]');

  await page.click('#nav [data-nav="calculator"]');
  await page.type('#land-bigha', '1.5');
  await page.$eval('.land-converter', (el) => el.scrollIntoView({ block: 'end' }));
  await shot('land-units.png');
  await context.close();
} finally {
  await browser.close();
  await host.stop().catch(() => host.kill());
  await removeHome(host.home);
}
