// Redraws the README's pictures of the sign-in window and of a record list in both
// themes from the real program: `node tests/e2e/client-screenshots.mjs` after `make build`.
import { join } from 'node:path';
import { removeHome, repoRoot, startHost } from '../http/harness.mjs';
import { launchBrowser, openPage, registerAndSignIn } from './helpers.mjs';

const browser = await launchBrowser();
const host = await startHost();
try {
  const context = await browser.newContext({ viewport: { width: 940, height: 690 } });
  const page = await openPage(context, host.url);
  await page.evaluate(() => document.fonts.ready);
  await page.screenshot({ path: join(repoRoot, 'docs', 'signin.png') });

  await registerAndSignIn(page, { name: 'মোঃ মিজানুর রহমান' });
  await page.click('#nav [data-nav="deeds"]');
  await page.mouse.move(600, 500);
  await page.waitForTimeout(400);
  await page.screenshot({ path: join(repoRoot, 'docs', 'deeds-dark.png') });
  await page.click('#themeBtn');
  await page.mouse.move(600, 500); // no hover glow on the theme button
  await page.waitForTimeout(400); // buttons fade between the themes
  await page.screenshot({ path: join(repoRoot, 'docs', 'deeds-light.png') });
  await context.close();
} finally {
  await browser.close();
  await host.stop();
  await removeHome(host.home);
}
