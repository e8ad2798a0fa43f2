// Bringing 10,000 clients in from a spreadsheet, in Debian's chromium against the real
// program: the time from choosing the file to the preview, then from the confirm to the
// stored document, and the longest task the page ran meanwhile. The workbook is written by
// openpyxl, 15 columns of every kind of value (Bijoy names, dates, mobiles, amounts); the
// CSV holds the same rows.
import { spawnSync } from 'node:child_process';
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { removeHome, startHost } from '../tests/http/harness.mjs';
import { launchBrowser, openSignedIn } from '../tests/e2e/helpers.mjs';

const ROWS = 10000;

const MAKE_FILES = String.raw`
import sys, csv, datetime, openpyxl
d, n = sys.argv[1], int(sys.argv[2])
head = ['Name', 'Mobile', 'NID', 'Father', 'Mother', 'Spouse', 'Date of Birth', 'Profession', 'Village',
        'Post Office', 'Union', 'Upazila', 'District', 'Address', 'Notes']
rows = [['\u2021gvt Kwig ' + str(i), '+88017%08d' % i, '1990%013d' % i, 'Avãyj nvwg\u0060', 'iwngv LvZzb', 'Rwg',
         datetime.date(1960 + i % 40, 1 + i % 12, 1 + i % 28), 'K\u0192lK', 'MvovB', 'MvovB', 'MvovB', 'wgR©vcyi',
         'Uv\u00bdvBj', 'MÖvg: MvovB', 'bgybv ' + str(i)] for i in range(n)]
wb = openpyxl.Workbook(write_only=True)
s = wb.create_sheet('Clients')
s.append(head)
for r in rows: s.append(r)
wb.save(d + '/clients.xlsx')
with open(d + '/clients.csv', 'w', encoding='utf-8-sig', newline='') as f:
    w = csv.writer(f)
    w.writerow(head)
    for r in rows: w.writerow([x.strftime('%d/%m/%Y') if isinstance(x, datetime.date) else x for x in r])
`;

function observeLongTasks() {
  window.__longest = 0;
  new PerformanceObserver((list) => {
    for (const e of list.getEntries()) window.__longest = Math.max(window.__longest, e.duration);
  }).observe({ type: 'longtask', buffered: false });
}

async function importOnce(browser, host, file) {
  const { context, page } = await openSignedIn(browser, host, { viewport: { width: 1100, height: 800 } });
  try {
    await page.evaluate(observeLongTasks);
    await page.click('#nav [data-nav="clients"]');
    await page.click('#content button:text-is("ইমপোর্ট")');
    const t0 = await page.evaluate(() => performance.now());
    await page.setInputFiles('.import-dialog input[type="file"]', file);
    await page.waitForSelector('.import-counts', { timeout: 120000 });
    const t1 = await page.evaluate(() => performance.now());
    await page.click('.import-dialog [data-confirm]');
    await page.waitForSelector('.import-dialog', { state: 'detached', timeout: 120000 });
    const t2 = await page.evaluate(() => performance.now());
    return { preview: t1 - t0, store: t2 - t1, longest: await page.evaluate(() => window.__longest) };
  } finally {
    await context.close();
  }
}

function print(what, ms, target) {
  console.log(`   ${what.padEnd(56)} ${ms.toFixed(0).padStart(7)} ms  (target <= ${target} ms) ${ms <= target ? 'ok' : 'MISSED'}`);
}

// ZK_BENCH_IMPORT_BASELINE names another build of the program (say, of the main branch): each
// file is then imported by it and by this build in turn, in the same run, so that a change is
// compared on the same machine under the same load.
const PROGRAMS = [['', undefined]];
if (process.env.ZK_BENCH_IMPORT_BASELINE) PROGRAMS.unshift(['baseline ', process.env.ZK_BENCH_IMPORT_BASELINE]);
const ROUNDS = Number(process.env.ZK_BENCH_IMPORT_ROUNDS ?? 1);

export default async function bench() {
  const dir = await mkdtemp(join(tmpdir(), 'zk-import-bench-'));
  const made = spawnSync('python3', ['-c', MAKE_FILES, dir, String(ROWS)],
    { env: { ...process.env, PATH: `/usr/bin:${process.env.PATH}` }, encoding: 'utf8' });
  if (made.status !== 0) throw new Error(made.stderr);
  const browser = await launchBrowser();
  try {
    for (let round = 0; round < ROUNDS; round++) {
      for (const [name, previewTarget] of [['clients.xlsx', 3000], ['clients.csv', 1000]]) {
        for (const [label, program] of PROGRAMS) {
          const host = await startHost({ program });
          try {
            const r = await importOnce(browser, host, join(dir, name));
            const what = `${label}${ROWS} rows × 15 columns, ${name}`;
            print(`${what}: to the preview`, r.preview, previewTarget);
            print(`${what}: stored`, r.store, 2000);
            print(`${what}: longest task`, r.longest, 100);
          } finally {
            await host.stop().catch(() => host.kill());
            await removeHome(host.home);
          }
        }
      }
    }
  } finally {
    await browser.close();
    await rm(dir, { recursive: true, force: true });
  }
}
