// Redraws the README's pictures of deed drafting from the real program:
// `node tests/e2e/draft-screenshots.mjs` after `make build`. Browser mode (?web=1) on the
// demo document, whose first deed is a kabala of a client's parcel.
import { join } from 'node:path';
import { removeHome, repoRoot, startHost } from '../http/harness.mjs';
import { launchBrowser } from './helpers.mjs';

const browser = await launchBrowser();
const host = await startHost();
try {
  const context = await browser.newContext({ viewport: { width: 1280, height: 860 } });
  await context.addInitScript(() => sessionStorage.setItem('zarto_kelpin_session_v4',
    JSON.stringify({ mobile: '01711000000', name: 'মিজানুর রহমান' })));
  const page = await context.newPage();
  page.on('dialog', (d) => d.accept());
  await page.goto(host.origin + '/?web=1');
  await page.waitForSelector('#app:not(.hidden) #content .dashboard-heading');
  const shot = async (name) => {
    await page.mouse.move(1270, 850);
    await page.evaluate(() => document.querySelectorAll('#toast .toast-item').forEach((t) => t.remove()));
    await page.waitForTimeout(300);
    await page.screenshot({ path: join(repoRoot, 'docs', name) });
    console.log('docs/' + name);
  };

  await page.click('#nav [data-nav="deeds"]');
  await page.click('#tableHost [data-write-deed="demo-deed-1"]');
  await page.waitForSelector('#deedDraft h2');
  await shot('draft.png');

  await page.click('#nav [data-nav="settings"]');
  await page.click('[data-open-deed-templates]');
  await page.click('[data-template-copy="starter-kabala"]');
  await page.waitForSelector('#templateBody');
  await shot('deed-templates.png');
  await context.close();
} finally {
  await browser.close();
  await host.stop().catch(() => host.kill());
  await removeHome(host.home);
}
