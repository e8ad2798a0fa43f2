// The client at the app window's own size (940 × 690) and at a common laptop size: every
// record list keeps its row actions in view, long values are cut with their whole text
// on hover, and no sign of the pages is drawn as the missing-glyph box.
import { test, describe, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { watchErrors, startBrowserAndHost, stopBrowserAndHost } from './helpers.mjs';

const SESSION = { mobile: '01711000000', name: 'পরীক্ষক' };
// The pages that list records with actions on each row.
const LISTS = ['clients', 'lands', 'records', 'deeds', 'mutations', 'taxes', 'tasks', 'docs', 'accounts'];

let browser;
let host;

before(async () => ({ browser, host } = await startBrowserAndHost()));
after(() => stopBrowserAndHost(browser, host));

// The client signed in on the host's document at `size`, in the given language and theme.
async function openApp({ width, height }, { lang = 'bn', light = false } = {}) {
  const context = await browser.newContext({ viewport: { width, height } });
  await context.addInitScript((s) => sessionStorage.setItem('zarto_kelpin_session_v4', JSON.stringify(s)), SESSION);
  const page = watchErrors(await context.newPage());
  await page.goto(host.url);
  await page.waitForSelector('#app:not(.hidden) #content .dashboard-heading');
  // The language is kept in the document, which the tests share: set it either way.
  const otherLanguage = lang === 'bn' ? 'বাংলা' : 'EN';
  if ((await page.textContent('#langBtn')) === otherLanguage) {
    await page.click('#langBtn');
    await page.waitForFunction((t) => document.querySelector('#langBtn').textContent !== t, otherLanguage);
  }
  if (light) await page.click('#themeBtn');
  assert.equal(await page.evaluate(() => document.documentElement.classList.contains('light')), light);
  return { context, page };
}

// Where each action button of the first row lies against the window and its table frame,
// and whether it is the thing a click at its centre would reach.
function firstRowActions(page) {
  return page.evaluate(() => {
    const wrap = document.querySelector('#content .table-wrap');
    const frame = wrap.getBoundingClientRect();
    const inner = {
      left: frame.left + wrap.clientLeft,
      top: frame.top + wrap.clientTop,
      right: frame.left + wrap.clientLeft + wrap.clientWidth,
      bottom: frame.top + wrap.clientTop + wrap.clientHeight,
    };
    const inside = (r, box) => r.left >= box.left && r.right <= box.right && r.top >= box.top && r.bottom <= box.bottom;
    const view = { left: 0, top: 0, right: innerWidth, bottom: innerHeight };
    return [...wrap.querySelectorAll('tbody tr:first-child .actions-cell button')].map((b) => {
      const r = b.getBoundingClientRect();
      const hit = document.elementFromPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
      return { text: b.textContent, inView: inside(r, view), inFrame: inside(r, inner), onTop: b.contains(hit) };
    });
  });
}

describe('record lists at the window sizes', () => {
  const cases = [
    { size: { width: 940, height: 690 }, lang: 'bn', light: false },
    { size: { width: 940, height: 690 }, lang: 'en', light: true },
    { size: { width: 1366, height: 768 }, lang: 'bn', light: true },
    { size: { width: 1366, height: 768 }, lang: 'en', light: false },
    // Below 850 px the frame keeps 900 px and the window scrolls sideways to show its end.
    { size: { width: 800, height: 690 }, lang: 'bn', light: false, narrow: true },
  ];
  for (const { size, lang, light, narrow } of cases) {
    const name = `${size.width} × ${size.height}, ${lang}, ${light ? 'light' : 'dark'}`;
    test(`${name}: every action button of the first row lies whole inside the window and its frame`, async () => {
      const { context, page } = await openApp(size, { lang, light });
      try {
        for (const key of LISTS) {
          await page.click(`#nav [data-nav="${key}"]`);
          await page.waitForSelector('#content .table-wrap tbody tr:first-child .actions-cell button');
          if (narrow) {
            const frameWidth = await page.evaluate(() => {
              document.body.scrollLeft = document.body.scrollWidth;
              return document.querySelector('#app').getBoundingClientRect().width;
            });
            assert.ok(frameWidth >= 900, `${key}: frame ${frameWidth} px`);
          }
          const actions = await firstRowActions(page);
          assert.ok(actions.length >= 2, `${key}: ${actions.length} actions`);
          for (const a of actions) assert.deepEqual(a, { text: a.text, inView: true, inFrame: true, onTop: true }, key);
        }
      } finally {
        await context.close();
      }
    });
  }
});

describe('long values', () => {
  test('a value wider than its column ends in an ellipsis, hovering shows it whole, the actions stay', async () => {
    const doc = await (await host.api('/api/state')).json();
    const name = 'মোঃ ' + 'আব্দুল করিম মিয়া '.repeat(8).trim();
    doc.clients[0] = { ...doc.clients[0], name };
    const saved = await host.api('/api/state', {
      method: 'POST',
      headers: { 'content-type': 'application/json' },
      body: JSON.stringify(doc),
    });
    assert.ok(saved.ok, `saving the document: ${saved.status}`);
    const { context, page } = await openApp({ width: 940, height: 690 });
    try {
      await page.click('#nav [data-nav="clients"]');
      // Looked up afresh at each use: the list may be drawn again once the document is in.
      const cellAt = `#content tbody tr:first-child td:has-text("${name.slice(0, 20)}")`;
      await page.waitForSelector(cellAt);
      const cell = page.locator(cellAt);
      assert.equal(await cell.getAttribute('title'), name);
      assert.ok(await cell.evaluate((td) => td.scrollWidth > td.clientWidth && getComputedStyle(td).textOverflow === 'ellipsis'));
      for (const a of await firstRowActions(page)) assert.deepEqual(a, { text: a.text, inView: true, inFrame: true, onTop: true });
    } finally {
      await context.close();
    }
  });
});

describe('icon glyphs', () => {
  test('every sign on the gate, the frame, the dashboard, a list and a record view has a glyph', async () => {
    const { context, page } = await openApp({ width: 940, height: 690 });
    try {
      // The text of everything drawn so far, the hidden sign-in gate included.
      const seen = new Set();
      const collect = async () => {
        for (const ch of await page.evaluate(() => document.body.textContent)) seen.add(ch);
      };
      await collect();
      await page.click('#nav [data-nav="clients"]');
      await page.click('#content [data-view]');
      await page.waitForSelector('.modal [data-close]');
      await collect();
      const signs = [...seen].filter((ch) => /[^\p{L}\p{M}\p{N}\p{Z}\p{Cc}\x20-\x7e]/u.test(ch));
      for (const icon of ['＋', '⌂', '⌕', '◐', '↪', '✕', '⇩', '☎']) assert.ok(signs.includes(icon), icon);

      // Each sign drawn in the page's fonts against a code point no font has: the same
      // pixels mean the sign fell to the missing-glyph box.
      const missing = await page.evaluate(async (chars) => {
        const font = `32px ${getComputedStyle(document.body).fontFamily}`;
        // A face whose fonts are all absent fails to load; the next family takes over.
        await document.fonts.load(font, chars.join('')).catch(() => {});
        const canvas = document.createElement('canvas');
        canvas.width = canvas.height = 48;
        const ctx = canvas.getContext('2d', { willReadFrequently: true });
        const draw = (ch) => {
          ctx.clearRect(0, 0, 48, 48);
          ctx.font = font;
          ctx.fillText(ch, 4, 36);
          return ctx.getImageData(0, 0, 48, 48).data.join();
        };
        const box = draw('\u{10FFFD}');
        return chars.filter((ch) => draw(ch) === box);
      }, signs);
      assert.deepEqual(missing, []);
    } finally {
      await context.close();
    }
  });
});
