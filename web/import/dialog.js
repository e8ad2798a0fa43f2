// The import dialog of a record list: choose a file (and a sheet of a workbook), check how
// its columns match the kind's fields and which are Bijoy text, see what will be stored and
// what cannot be, choose what happens to records the office already has, and import it
// all as one save with one audit entry.
import { toast } from '../feedback.js';
import { tr } from '../i18n.js';
import { bijoyToUnicode, columnLooksBijoy } from '../lib/bijoy.js';
import { applyRows, duplicateFinder, planRows } from '../lib/import-plan.js';
import { headerKey, matchHeaders } from '../lib/import-values.js';
import { esc } from '../lib/text.js';
import { render } from '../navigation.js';
import { fillDerived } from '../records.js';
import { persist, savesSettled } from '../saving.js';
import { defs } from '../schema.js';
import { nowIso, recordsOf, state, uid } from '../state.js';
import { ImportError, readInWorker, tableOf } from './read.js';
import { backupBefore, rememberImport, snapshot } from './undo.js';

const PREVIEW_ROWS = 20;
const LISTED_PROBLEMS = 100;
const MATCHES_KEY = 'zarto_kelpin_import_matches_v1';

// Thousands of rows are worked out in small runs, giving the page its turn whenever about
// SLICE_MS have gone by, so that it keeps answering meanwhile.
const RUN_ROWS = 50;
const SLICE_MS = 12;

async function inSlices(count, work) {
  let sliceStart = performance.now();
  for (let i = 0; i < count; i += RUN_ROWS) {
    work(i, Math.min(count, i + RUN_ROWS));
    if (performance.now() - sliceStart > SLICE_MS) {
      await new Promise((resolve) => setTimeout(resolve, 0));
      sliceStart = performance.now();
    }
  }
}

async function planInSlices(def, table, mapping, bijoy) {
  const rows = [];
  const problems = [];
  await inSlices(table.rows.length, (from, to) => {
    const run = { header: table.header, rows: table.rows.slice(from, to), headerLine: table.headerLine + from };
    const part = planRows(def, run, mapping, bijoy);
    rows.push(...part.rows);
    problems.push(...part.problems);
  });
  return { rows, problems };
}

async function duplicatesInSlices(def, fields, rows) {
  const find = duplicateFinder(def, fields, recordsOf(def.collection));
  const found = [];
  await inSlices(rows.length, (from, to) => {
    for (let i = from; i < to; i++) found.push(find(rows[i]));
  });
  return found;
}

// The user's own matches of headers to fields, per kind: { module: { headerKey: field } }.
function rememberedMatches(module) {
  try {
    const all = JSON.parse(localStorage.getItem(MATCHES_KEY) || '{}');
    return all && typeof all[module] === 'object' && all[module] ? all[module] : {};
  } catch (_) {
    return {};
  }
}

function rememberMatches(module, header, mapping) {
  try {
    const all = JSON.parse(localStorage.getItem(MATCHES_KEY) || '{}') || {};
    all[module] = { ...all[module] };
    header.forEach((h, c) => {
      if (headerKey(h)) all[module][headerKey(h)] = mapping[c];
    });
    localStorage.setItem(MATCHES_KEY, JSON.stringify(all));
  } catch (_) {
    // Without storage the matches are made afresh next time; the import itself is done.
  }
}

const fieldLabel = (def, name) => (def.fields.find((f) => f.name === name) || {}).label || name;

function reasonText(def, r) {
  const label = fieldLabel(def, r.field);
  if (r.why === 'required') return tr(`${label} খালি`, `${label} is empty`);
  if (r.why === 'date') return tr(`${label}: "${r.text}" তারিখ হিসেবে পড়া যায়নি`, `${label}: "${r.text}" is not a date`);
  return tr(`${label}: "${r.text}" সংখ্যা হিসেবে পড়া যায়নি`, `${label}: "${r.text}" is not a number`);
}

// `shown` runs once the import is stored, to show its records (the list drawn again by default).
export function openImport(module, shown = render) {
  const def = defs[module];
  const modal = document.createElement('div');
  modal.className = 'modal';
  modal.innerHTML = '<div class="modal-card wide import-dialog" role="dialog" aria-modal="true">' +
    `<div class="modal-head"><h3>${esc(tr('ইমপোর্ট', 'Import'))} — ${esc(tr(def.title[0], def.title[1]))}</h3>` +
    `<button data-close aria-label="${esc(tr('বন্ধ করুন', 'Close'))}">✕</button></div>` +
    `<label class="import-file"><span>${esc(tr('ফাইল বেছে নিন (.xlsx বা .csv)', 'Choose a file (.xlsx or .csv)'))}</span>` +
    '<input type="file" accept=".xlsx,.csv,.tsv,.txt,text/csv,text/plain,' +
    'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"></label>' +
    `<label class="import-sheet" hidden><span>${esc(tr('শিট', 'Sheet'))}</span><select></select></label>` +
    '<div class="import-msg" role="alert"></div><div class="import-columns"></div><div class="import-preview"></div>' +
    `<div class="modal-actions"><button class="ghost" data-close>${esc(tr('বাতিল', 'Cancel'))}</button>` +
    `<button data-confirm disabled>${esc(tr('ইমপোর্ট করুন', 'Import'))}</button></div></div>`;
  document.body.appendChild(modal);
  const $in = (sel) => modal.querySelector(sel);
  const close = () => modal.remove();
  modal.querySelectorAll('[data-close]').forEach((b) => b.addEventListener('click', close));

  let fileName = '';
  let sheets = [];
  let table = null;
  let mapping = [];
  let bijoy = new Set();
  let plan = null;
  let working = false;
  let planning = 0; // which preview is being worked out: a later change makes an earlier one moot

  const showMessage = (text) => {
    $in('.import-msg').textContent = text;
  };

  function reset(message) {
    table = null;
    plan = null;
    $in('.import-columns').innerHTML = '';
    $in('.import-preview').innerHTML = '';
    $in('[data-confirm]').disabled = true;
    showMessage(message || '');
  }

  function useSheet(index) {
    reset();
    try {
      table = tableOf(sheets[index].rows);
    } catch (err) {
      if (err instanceof ImportError) return reset(err.message);
      throw err;
    }
    mapping = matchHeaders(def, table.header, rememberedMatches(module));
    if (mapping.every((m) => !m)) {
      return reset(tr('ফাইলের কোনো কলামের শিরোনাম এই তালিকার কোনো ঘরের সাথে মেলেনি; প্রথম সারিতে কলামের নাম থাকতে হবে',
        "None of the file's column headers matches a field of this list; the first row must name the columns"));
    }
    const column = (c) => table.rows.map((r) => r[c]).filter((v) => typeof v === 'string' && v.trim() !== '');
    bijoy = new Set(table.header.map((_, c) => c).filter((c) => columnLooksBijoy(column(c).slice(0, 200))));
    drawColumns(column);
    return update();
  }

  function drawColumns(column) {
    const options = (chosen) => `<option value="">${esc(tr('— বাদ দিন —', '— leave out —'))}</option>` +
      def.fields.map((f) => `<option value="${esc(f.name)}"${f.name === chosen ? ' selected' : ''}>${esc(f.label)}</option>`)
        .join('');
    const rows = table.header.map((h, c) => {
      const sample = column(c).find((v) => /[A-Za-z]/.test(v)) || '';
      const convert = sample ? `<label class="import-bijoy"><input type="checkbox" data-col="${c}"` +
        `${bijoy.has(c) ? ' checked' : ''}> ${esc(tr('বিজয় থেকে ইউনিকোডে', 'Bijoy to Unicode'))}</label>` +
        `<small class="import-sample">${esc(sample)} → ${esc(bijoyToUnicode(sample))}</small>` : '';
      return `<tr><td>${esc(h) || '—'}</td><td><select data-col="${c}" aria-label="${esc(h)}">${options(mapping[c])}</select></td>` +
        `<td>${convert}</td></tr>`;
    }).join('');
    $in('.import-columns').innerHTML = `<h4>${esc(tr('কলাম মেলানো', 'Columns'))}</h4><table><thead><tr>` +
      `<th>${esc(tr('ফাইলের কলাম', "File's column"))}</th><th>${esc(tr('যে ঘরে যাবে', 'Field'))}</th>` +
      `<th>${esc(tr('বিজয় লেখা', 'Bijoy text'))}</th></tr></thead><tbody>${rows}</tbody></table>`;
  }

  // The preview: what will be stored, what cannot be and why, and the repeats.
  async function update() {
    const run = ++planning;
    plan = null;
    $in('[data-confirm]').disabled = true;
    const planned = await planInSlices(def, table, mapping, bijoy);
    const fields = mapping.filter(Boolean);
    const duplicates = await duplicatesInSlices(def, fields, planned.rows);
    if (run !== planning || !modal.isConnected) return;
    plan = planned;
    const repeats = duplicates.filter(Boolean).length;
    const total = plan.rows.length + plan.problems.length;
    const head = fields.map((f) => `<th>${esc(fieldLabel(def, f))}</th>`).join('');
    const body = plan.rows.slice(0, PREVIEW_ROWS)
      .map((r) => `<tr><td>${r.line}</td>${fields.map((f) => `<td>${esc(r.values[f])}</td>`).join('')}</tr>`).join('');
    const problems = plan.problems.slice(0, LISTED_PROBLEMS)
      .map((p) => `<li>${esc(tr('সারি', 'Row'))} ${p.line}: ${esc(p.reasons.map((r) => reasonText(def, r)).join('; '))}</li>`)
      .join('');
    const more = plan.problems.length - LISTED_PROBLEMS;
    const choice = repeats ? `<fieldset class="import-repeats"><legend>${esc(tr(
      `${repeats}টি সারি আগে থেকে থাকা রেকর্ডের সাথে মেলে`, `${repeats} rows match records already here`))}</legend>` +
      [['skip', tr('বাদ দিন', 'Skip them')], ['update', tr('আগের রেকর্ড হালনাগাদ করুন', 'Update the existing records')],
        ['add', tr('তবুও নতুন হিসেবে যোগ করুন', 'Add them anyway')]]
        .map(([v, text], i) => `<label><input type="radio" name="repeats" value="${v}"${i ? '' : ' checked'}> ${esc(text)}</label>`)
        .join('') + '</fieldset>' : '';
    $in('.import-preview').innerHTML =
      `<p class="import-counts" data-rows="${total}" data-ready="${plan.rows.length}" data-problems="${plan.problems.length}"` +
      ` data-repeats="${repeats}">${esc(tr(
        `মোট ${total}টি সারি · ইমপোর্ট হবে ${plan.rows.length}টি · সমস্যা ${plan.problems.length}টি · আগে থেকে আছে ${repeats}টি`,
        `${total} rows · ${plan.rows.length} to import · ${plan.problems.length} with problems · ${repeats} already here`))}</p>` +
      choice +
      (plan.problems.length ? `<h4>${esc(tr('যে সারিগুলো ইমপোর্ট হবে না', 'Rows that will not be imported'))}</h4>` +
        `<ul class="import-problems">${problems}${more > 0 ? `<li>… ${esc(tr(`আরও ${more}টি`, `${more} more`))}</li>` : ''}</ul>` : '') +
      (body ? `<h4>${esc(tr(`প্রথম ${Math.min(PREVIEW_ROWS, plan.rows.length)}টি সারি, যেভাবে সংরক্ষণ হবে`,
        `The first ${Math.min(PREVIEW_ROWS, plan.rows.length)} rows as they will be stored`))}</h4>` +
        `<div class="import-table"><table><thead><tr><th>#</th>${head}</tr></thead><tbody>${body}</tbody></table></div>` : '');
    $in('[data-confirm]').disabled = plan.rows.length === 0;
  }

  async function chooseFile(file) {
    reset();
    sheets = [];
    $in('.import-sheet').hidden = true;
    if (!file) return;
    fileName = file.name;
    showMessage(tr('ফাইল পড়া হচ্ছে…', 'Reading the file…'));
    try {
      sheets = await readInWorker(file, state.lang);
    } catch (err) {
      if (err instanceof ImportError) return reset(err.message);
      return reset(tr('ফাইলটি পড়া যায়নি', 'The file could not be read') + ': ' + (err && err.message ? err.message : err));
    }
    showMessage('');
    const select = $in('.import-sheet select');
    select.innerHTML = sheets.map((s, i) => `<option value="${i}">${esc(s.name)}</option>`).join('');
    $in('.import-sheet').hidden = sheets.length < 2;
    await useSheet(0);
  }

  async function confirmImport() {
    if (!plan || !plan.rows.length || working) return;
    working = true;
    $in('[data-confirm]').disabled = true;
    const picked = modal.querySelector('input[name="repeats"]:checked');
    const choice = picked ? picked.value : 'skip';
    const fields = mapping.filter(Boolean);
    try {
      await savesSettled();
      const before = await snapshot();
      await backupBefore(before);
      if (!Array.isArray(state.db[def.collection])) state.db[def.collection] = [];
      const list = state.db[def.collection];
      // Found again in the document as it stands now, in the same turn that changes it.
      const duplicates = plan.rows.map(duplicateFinder(def, fields, recordsOf(def.collection)));
      const clientsBefore = recordsOf('clients').length;
      const now = nowIso();
      const batch = uid();
      const make = (values, i) => {
        const record = { ...values };
        fillDerived(module, record, clientsBefore + i);
        return Object.assign(record, { id: `${batch}-${i}`, createdAt: now, updatedAt: now });
      };
      const touch = (record) => {
        fillDerived(module, record);
        record.updatedAt = now;
        return record;
      };
      const counts = applyRows(list, plan.rows, duplicates, choice, fields, make, touch);
      const stored = counts.added + counts.updated;
      const label = tr(`${fileName} থেকে ${stored}টি রেকর্ড ইমপোর্ট হয়েছে`, `${stored} records imported from ${fileName}`);
      try {
        await persist(tr('ইমপোর্ট', 'Import'), module, label, '');
      } catch (err) {
        // Nothing of the import stays in the page when it could not be stored.
        state.db = JSON.parse(await before.text());
        throw err;
      }
      await rememberImport(module, before);
      rememberMatches(module, table.header, mapping);
      close();
      shown();
      toast(label + (counts.skipped ? tr(` (${counts.skipped}টি বাদ)`, ` (${counts.skipped} skipped)`) : ''));
    } finally {
      working = false;
      if (modal.isConnected) $in('[data-confirm]').disabled = false;
    }
  }

  $in('input[type="file"]').addEventListener('change', (e) => {
    const file = e.target.files && e.target.files[0];
    chooseFile(file).catch((err) => reset(String(err && err.message ? err.message : err)));
  });
  const failed = (err) => showMessage(String(err && err.message ? err.message : err));
  $in('.import-sheet select').addEventListener('change', (e) => useSheet(Number(e.target.value)).catch(failed));
  $in('.import-columns').addEventListener('change', (e) => {
    const c = Number(e.target.dataset.col);
    if (e.target.tagName === 'SELECT') {
      // A field is taken by one column: choosing it here leaves it out elsewhere.
      mapping = mapping.map((m, i) => (i !== c && m === e.target.value ? '' : m));
      mapping[c] = e.target.value;
      modal.querySelectorAll('.import-columns select').forEach((s) => {
        s.value = mapping[Number(s.dataset.col)];
      });
    } else if (e.target.checked) bijoy.add(c);
    else bijoy.delete(c);
    update().catch(failed);
  });
  $in('[data-confirm]').addEventListener('click', () => {
    confirmImport().catch((err) => showMessage(tr('ইমপোর্ট করা যায়নি', 'The import failed') + ': ' +
      (err && err.message ? err.message : String(err))));
  });
  return modal;
}
