// Redraws the README's picture of the spreadsheet import from the real program:
// `node tests/e2e/import-screenshots.mjs` after `make build`. The workbook is written by
// openpyxl: clients typed in Bijoy, one row without a name, one that repeats a demo client.
import { spawnSync } from 'node:child_process';
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { removeHome, repoRoot, startHost } from '../http/harness.mjs';
import { launchBrowser, openSignedIn } from './helpers.mjs';

const MAKE_WORKBOOK = String.raw`
import sys, datetime, openpyxl
wb = openpyxl.Workbook()
s = wb.active
s.title = 'Clients'
s.append(['Name', 'Mobile No', 'NID', 'Date of Birth', 'Father', 'Village', 'District'])
s.append(['\u2021gvt Kwig DwÏb', '+8801711999888', '19901234567890123', datetime.date(1985, 3, 14), 'Avãyj nvwg\u0060', '\u2021MvovB', 'Uv\u00bdvBj'])
s.append(['iwngv LvZzb', '1811222333', '', '02/11/1990', 'Av\u00e3yj Kv\u2021\u0060i', 'evuk\u02c6Zj', 'Uv\u00bdvBj'])
s.append(['', '01911000000', '', '31/02/1990', '', '', ''])
s.append(['Kwig', '01711234567', '', '', '', '', ''])
wb.save(sys.argv[1])
`;

const dir = await mkdtemp(join(tmpdir(), 'zk-import-shot-'));
const file = join(dir, 'clients-2025.xlsx');
const made = spawnSync('python3', ['-c', MAKE_WORKBOOK, file], { env: { ...process.env, PATH: `/usr/bin:${process.env.PATH}` } });
if (made.status !== 0) throw new Error(String(made.stderr));

const browser = await launchBrowser();
const host = await startHost();
try {
  const { context, page } = await openSignedIn(browser, host, { viewport: { width: 1100, height: 1200 } });
  await page.click('#nav [data-nav="clients"]');
  await page.click('#content button:text-is("ইমপোর্ট")');
  await page.setInputFiles('.import-dialog input[type="file"]', file);
  await page.waitForSelector('.import-counts');
  await page.waitForTimeout(300);
  await page.screenshot({ path: join(repoRoot, 'docs', 'import.png') });
  console.log('docs/import.png');
  await context.close();
} finally {
  await browser.close();
  await host.stop().catch(() => host.kill());
  await removeHome(host.home);
  await rm(dir, { recursive: true, force: true });
}
