// The global search over every record module and the documents.
import { searchText } from './docjson.js';
import { defs } from './schema.js';
import { displayName, esc, recordsOf, searchKey } from './shell.js';

const MAX_HITS = 50; // the search stops looking once it has this many

export function globalSearch() {
  const modal = document.createElement('div');
  modal.className = 'modal';
  modal.innerHTML =
    '<div class="modal-card wide"><div class="modal-head"><h3>সব তথ্য খুঁজুন</h3><button data-close>✕</button></div>' +
    '<input id="gq" autofocus placeholder="নাম, মোবাইল, এনআইডি, দাগ, খতিয়ান, দলিল নম্বর...">' +
    '<div id="gresults" class="search-results" style="margin-top:12px"></div></div>';
  document.body.appendChild(modal);
  const box = modal.querySelector('#gq');
  const results = modal.querySelector('#gresults');
  const draw = () => {
    const q = searchKey(box.value.trim());
    if (!q) {
      results.innerHTML = '<div class="empty">খোঁজার শব্দ লিখুন</div>';
      return;
    }
    const sources = Object.values(defs).map((def) => ({ title: def.title, rows: recordsOf(def.key) }));
    sources.push({ title: 'ডকুমেন্ট', rows: recordsOf('documents') });
    const hits = [];
    search: for (const source of sources) {
      for (const r of source.rows) {
        if (!searchText(r).includes(q)) continue;
        hits.push({ title: source.title, r });
        if (hits.length === MAX_HITS) break search;
      }
    }
    if (!hits.length) {
      results.innerHTML = '<div class="empty">কিছু পাওয়া যায়নি</div>';
      return;
    }
    results.innerHTML = hits
      .map(({ title, r }) => {
        const name = displayName('', r) || (r && r.title) || (r && r.fileName) || 'রেকর্ড';
        const values = Object.values(r || {}).filter((v) => typeof v === 'string').slice(0, 5).join(' · ');
        return `<div class="search-result"><b>${esc(title)}: ${esc(name)}</b><div class="muted">${esc(values)}</div></div>`;
      })
      .join('');
  };
  box.addEventListener('input', draw);
  modal.querySelector('[data-close]').addEventListener('click', () => modal.remove());
  draw();
  setTimeout(() => box.focus(), 50);
}
