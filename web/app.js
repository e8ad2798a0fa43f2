// The browser client: shell, record schema, record modules and the office pages.
'use strict';

// ==== Shell: state and helpers ====

const api = window.zartoAPI;

let db = null; // the database document, changed in place by every page
let meta = {}; // the bridge's getMeta reply, read once at start
let current = 'dashboard';
let lang = 'bn';

const ACCOUNT_KEY = 'zarto_kelpin_account_v4';
const SESSION_KEY = 'zarto_kelpin_session_v4';
const THEME_KEY = 'zarto_kelpin_theme_v4';

const TEXT = {
  dashboard: ['ড্যাশবোর্ড', 'Dashboard'],
  clients: ['গ্রাহক', 'Clients'],
  lands: ['জমির তথ্য', 'Land'],
  records: ['খতিয়ান / দাগ', 'Khatian / Dag'],
  deeds: ['দলিল', 'Deeds'],
  mutations: ['নামজারি', 'Mutation'],
  taxes: ['খাজনা / ভূমি কর', 'Land Tax'],
  tasks: ['কাজ / কেস', 'Tasks / Cases'],
  docs: ['ডকুমেন্ট', 'Documents'],
  accounts: ['আয়-ব্যয়', 'Accounts'],
  calculator: ['খরচ ক্যালকুলেটর', 'Cost Calculator'],
  reports: ['রিপোর্ট', 'Reports'],
  settings: ['সেটিংস', 'Settings'],
};

const modules = [
  { key: 'dashboard', icon: '⌂' },
  { key: 'clients', icon: '♙' },
  { key: 'lands', icon: '▦' },
  { key: 'records', icon: '▤' },
  { key: 'deeds', icon: '✎' },
  { key: 'mutations', icon: '⇄' },
  { key: 'taxes', icon: '৳' },
  { key: 'tasks', icon: '✓' },
  { key: 'docs', icon: '▣' },
  { key: 'accounts', icon: '↗' },
  { key: 'calculator', icon: '∑' },
  { key: 'reports', icon: '≡' },
  { key: 'settings', icon: '⚙' },
];

function T(k) {
  const pair = TEXT[k];
  if (!pair) return k;
  return lang === 'bn' ? pair[0] : pair[1];
}

const $ = (selector) => document.querySelector(selector);
const $$ = (selector) => Array.from(document.querySelectorAll(selector));

const ESCAPES = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' };

function esc(v) {
  if (v === undefined || v === null) return '';
  return String(v).replace(/[&<>"']/g, (c) => ESCAPES[c]);
}

function uid() {
  return Date.now().toString(36) + Math.random().toString(36).slice(2, 8);
}

function nowIso() {
  return new Date().toISOString();
}

function num(v) {
  if (v === undefined || v === null || v === '') return 0;
  const n = Number(v);
  return Number.isNaN(n) ? 0 : n;
}

function money(v) {
  return '৳ ' + num(v).toLocaleString(lang === 'bn' ? 'bn-BD' : 'en-US', { maximumFractionDigits: 2 });
}

function dateFmt(v) {
  if (!v) return '';
  return new Date(String(v) + 'T00:00:00').toLocaleDateString(lang === 'bn' ? 'bn-BD' : 'en-GB');
}

function statusBadge(v) {
  const text = v === undefined || v === null ? '' : String(v);
  let cls = 'warn';
  if (['সম্পন্ন', 'অনুমোদিত', 'পরিশোধিত', 'রেজিস্ট্রি'].some((w) => text.includes(w))) cls = 'ok';
  else if (['বাতিল', 'বকেয়া'].some((w) => text.includes(w))) cls = 'bad';
  return `<span class="badge ${cls}">${esc(text) || '—'}</span>`;
}

function fmtCell(v, fmt, key) {
  if (fmt === 'money') return money(v);
  const k = String(key || '');
  if (k.toLowerCase().includes('date') || k.includes('তারিখ')) return esc(dateFmt(v));
  if (k === 'status') return statusBadge(v);
  const text = esc(v);
  return text === '' ? '—' : text;
}

function toast(msg, bad) {
  const item = document.createElement('div');
  item.className = bad ? 'toast-item bad' : 'toast-item';
  item.textContent = msg;
  $('#toast').appendChild(item);
  setTimeout(() => item.remove(), 3200);
}

// Every failed operation ends in a visible message instead of silence.
function showFailure(err) {
  const text = err && err.message ? err.message : String(err);
  toast('ব্যর্থ হয়েছে: ' + text, true);
}

function readJson(storage, key) {
  try {
    const value = JSON.parse(storage.getItem(key));
    return value && typeof value === 'object' ? value : null;
  } catch (_) {
    return null;
  }
}

function getSession() {
  return readJson(sessionStorage, SESSION_KEY);
}

function getAccount() {
  return readJson(localStorage, ACCOUNT_KEY);
}

function addAudit(action, module, label, id) {
  const session = getSession();
  db.audit.unshift({
    id: uid(),
    at: nowIso(),
    action,
    module,
    label: label || '',
    recordId: id || '',
    user: (session && session.name) || 'Local',
  });
  db.audit.splice(1000);
}

async function persist(action, module, label, id) {
  if (action) addAudit(action, module, label, id);
  await api.save(db);
}

function displayName(name, r) {
  if (!r) return '';
  for (const k of ['name', 'title', 'deedNo', 'caseNo', 'owner', 'head']) {
    if (r[k]) return r[k];
  }
  return '';
}

// The header button and the settings page share one backup at a time.
function backup() {
  return runBusy('backup', 'ব্যাকআপ হচ্ছে…', async () => {
    const reply = await api.backup();
    if (reply && reply.ok) toast('ব্যাকআপ তৈরি হয়েছে: ' + reply.path);
  });
}

async function exportJsonData() {
  const reply = await api.exportJson(db);
  if (reply && reply.ok) toast('JSON এক্সপোর্ট হয়েছে');
}

// ==== end Shell: state and helpers ====

// ==== Schema: field lists, defs and columns ====

function f(name, label, required = false, type = 'text', full = false) {
  return { name, label, required, type, full };
}

function s(name, label, options, required = false, full = false) {
  return { name, label, options, required, type: 'select', full };
}

function col(label, key, fmt) {
  return fmt ? { label, key, fmt } : { label, key };
}

const clientFields = [
  f('clientCode', 'গ্রাহক কোড'),
  f('name', 'নাম', true),
  f('mobile', 'মোবাইল', true),
  f('nid', 'এনআইডি/জন্মনিবন্ধন'),
  f('father', 'পিতার নাম'),
  f('mother', 'মাতার নাম'),
  f('spouse', 'স্বামী/স্ত্রী'),
  f('dob', 'জন্ম তারিখ', false, 'date'),
  f('profession', 'পেশা'),
  f('village', 'গ্রাম'),
  f('postOffice', 'ডাকঘর'),
  f('union', 'ইউনিয়ন/ওয়ার্ড'),
  f('upazila', 'উপজেলা/থানা'),
  f('district', 'জেলা'),
  f('address', 'পূর্ণ ঠিকানা', false, 'textarea', true),
  f('notes', 'অতিরিক্ত তথ্য', false, 'textarea', true),
];

const landFields = [
  f('owner', 'মালিক/গ্রাহক', true),
  f('district', 'জেলা', true),
  f('upazila', 'উপজেলা', true),
  f('union', 'ইউনিয়ন'),
  f('mouza', 'মৌজা', true),
  f('jlNo', 'জে.এল. নম্বর'),
  f('sheetNo', 'শিট নম্বর'),
  f('holdingNo', 'হোল্ডিং নম্বর'),
  s('khatianType', 'খতিয়ানের ধরন', ['এসএ', 'আরএস', 'বিএস/বিআরএস', 'সিএস', 'নামজারি', 'অন্যান্য']),
  f('khatianNo', 'খতিয়ান নম্বর', true),
  f('dagNo', 'দাগ নম্বর', true),
  f('landClass', 'জমির শ্রেণি'),
  f('areaDecimal', 'শতক/ডেসিমেল', false, 'number'),
  f('areaAcre', 'একর', false, 'number'),
  f('possession', 'দখল/অবস্থা'),
  f('north', 'উত্তর সীমানা'),
  f('south', 'দক্ষিণ সীমানা'),
  f('east', 'পূর্ব সীমানা'),
  f('west', 'পশ্চিম সীমানা'),
  f('notes', 'বিবরণ', false, 'textarea', true),
];

const recordFields = [
  f('owner', 'মালিক/গ্রাহক', true),
  f('mouza', 'মৌজা', true),
  f('jlNo', 'জে.এল.'),
  f('saKhatian', 'এসএ খতিয়ান'),
  f('saDag', 'এসএ দাগ'),
  f('rsKhatian', 'আরএস খতিয়ান'),
  f('rsDag', 'আরএস দাগ'),
  f('bsKhatian', 'বিএস/বিআরএস খতিয়ান'),
  f('bsDag', 'বিএস/বিআরএস দাগ'),
  f('mutationKhatian', 'নামজারি খতিয়ান'),
  f('mutationDag', 'নামজারি দাগ'),
  f('area', 'জমির পরিমাণ'),
  f('notes', 'মন্তব্য', false, 'textarea', true),
];

const deedFields = [
  f('deedNo', 'দলিল নম্বর', true),
  s('deedType', 'দলিলের ধরন',
    ['কবলা/বিক্রয়', 'হেবা', 'দান', 'বণ্টন', 'বায়না', 'এওয়াজ', 'পাওয়ার অব অ্যাটর্নি', 'বন্ধক', 'অন্যান্য'], true),
  f('deedDate', 'দলিলের তারিখ', false, 'date'),
  f('registryOffice', 'সাব-রেজিস্ট্রি অফিস'),
  f('seller', 'দাতা/বিক্রেতা', true),
  f('buyer', 'গ্রহীতা/ক্রেতা', true),
  f('mouza', 'মৌজা'),
  f('khatian', 'খতিয়ান'),
  f('dag', 'দাগ'),
  f('area', 'জমির পরিমাণ'),
  f('deedValue', 'দলিল মূল্য', false, 'number'),
  f('stampCost', 'স্ট্যাম্প খরচ', false, 'number'),
  f('registrationFee', 'রেজিস্ট্রি ফি', false, 'number'),
  f('taxVat', 'কর/ভ্যাট', false, 'number'),
  f('serviceFee', 'মহুরি/সেবা ফি', false, 'number'),
  s('status', 'অবস্থা', ['খসড়া', 'প্রস্তুত', 'রেজিস্ট্রি সম্পন্ন', 'বাতিল']),
  f('notes', 'বিবরণ', false, 'textarea', true),
];

const mutationFields = [
  f('caseNo', 'কেস/আবেদন নম্বর', true),
  f('applicant', 'আবেদনকারী', true),
  f('applicationDate', 'আবেদনের তারিখ', false, 'date'),
  f('landOffice', 'ভূমি অফিস'),
  f('mouza', 'মৌজা'),
  f('khatianDag', 'খতিয়ান/দাগ'),
  f('area', 'জমির পরিমাণ'),
  f('fee', 'ফি', false, 'number'),
  f('hearingDate', 'শুনানির তারিখ', false, 'date'),
  s('status', 'অবস্থা', ['আবেদন', 'তদন্তাধীন', 'শুনানি', 'অনুমোদিত', 'খতিয়ান প্রস্তুত', 'বাতিল']),
  f('orderDate', 'আদেশের তারিখ', false, 'date'),
  f('newKhatian', 'নতুন খতিয়ান'),
  f('notes', 'বিবরণ', false, 'textarea', true),
];

const taxFields = [
  f('owner', 'মালিক', true),
  f('holding', 'হোল্ডিং নম্বর'),
  f('mouza', 'মৌজা'),
  f('year', 'কর সন', true),
  f('amount', 'পরিশোধ', false, 'number'),
  f('due', 'বকেয়া', false, 'number'),
  f('paymentDate', 'পরিশোধের তারিখ', false, 'date'),
  f('receiptNo', 'রসিদ নম্বর'),
  s('status', 'অবস্থা', ['পরিশোধিত', 'আংশিক', 'বকেয়া']),
  f('notes', 'মন্তব্য', false, 'textarea', true),
];

const taskFields = [
  f('title', 'কাজ/কেসের নাম', true),
  f('client', 'গ্রাহক', true),
  s('taskType', 'কাজের ধরন',
    ['দলিল', 'নামজারি', 'খতিয়ান/পর্চা', 'খাজনা', 'সার্চ/তল্লাশি', 'নকশা', 'মামলা/আপত্তি', 'অন্যান্য']),
  f('startDate', 'শুরুর তারিখ', false, 'date'),
  f('dueDate', 'শেষ করার তারিখ', false, 'date'),
  f('assignedTo', 'দায়িত্বপ্রাপ্ত'),
  s('priority', 'অগ্রাধিকার', ['সাধারণ', 'জরুরি', 'অতি জরুরি']),
  s('status', 'অবস্থা', ['নতুন', 'চলমান', 'অপেক্ষমাণ', 'সম্পন্ন', 'বাতিল']),
  f('fee', 'মোট ফি', false, 'number'),
  f('paid', 'পরিশোধ', false, 'number'),
  f('due', 'বকেয়া', false, 'number'),
  f('notes', 'কাজের বিবরণ', false, 'textarea', true),
];

const accountFields = [
  f('date', 'তারিখ', true, 'date'),
  s('type', 'ধরন', ['আয়', 'ব্যয়'], true),
  f('head', 'খাত', true),
  f('party', 'গ্রাহক/পক্ষ'),
  f('amount', 'পরিমাণ', true, 'number'),
  s('method', 'পেমেন্ট মাধ্যম', ['নগদ', 'ব্যাংক', 'বিকাশ', 'নগদ (মোবাইল)', 'রকেট', 'অন্যান্য']),
  f('reference', 'রেফারেন্স'),
  f('notes', 'বিবরণ', false, 'textarea', true),
];

const defs = {
  clients: {
    key: 'clients',
    title: 'গ্রাহক',
    fields: clientFields,
    cols: [col('কোড', 'clientCode'), col('নাম', 'name'), col('মোবাইল', 'mobile'), col('এনআইডি', 'nid'),
      col('জেলা', 'district')],
  },
  lands: {
    key: 'lands',
    title: 'জমির তথ্য',
    fields: landFields,
    cols: [col('মালিক', 'owner'), col('মৌজা', 'mouza'), col('খতিয়ান', 'khatianNo'), col('দাগ', 'dagNo'),
      col('পরিমাণ (শতক)', 'areaDecimal')],
  },
  records: {
    key: 'records',
    title: 'খতিয়ান / দাগ',
    fields: recordFields,
    cols: [col('মালিক', 'owner'), col('মৌজা', 'mouza'), col('এসএ খতিয়ান', 'saKhatian'),
      col('আরএস খতিয়ান', 'rsKhatian'), col('বিএস খতিয়ান', 'bsKhatian')],
  },
  deeds: {
    key: 'deeds',
    title: 'দলিল',
    fields: deedFields,
    cols: [col('দলিল নং', 'deedNo'), col('ধরন', 'deedType'), col('দাতা', 'seller'), col('গ্রহীতা', 'buyer'),
      col('তারিখ', 'deedDate'), col('অবস্থা', 'status')],
  },
  mutations: {
    key: 'mutations',
    title: 'নামজারি',
    fields: mutationFields,
    cols: [col('কেস নং', 'caseNo'), col('আবেদনকারী', 'applicant'), col('খতিয়ান/দাগ', 'khatianDag'),
      col('শুনানি', 'hearingDate'), col('অবস্থা', 'status')],
  },
  taxes: {
    key: 'taxes',
    title: 'খাজনা / ভূমি কর',
    fields: taxFields,
    cols: [col('মালিক', 'owner'), col('হোল্ডিং', 'holding'), col('সন', 'year'), col('পরিশোধ', 'amount', 'money'),
      col('বকেয়া', 'due', 'money'), col('অবস্থা', 'status')],
  },
  tasks: {
    key: 'tasks',
    title: 'কাজ / কেস',
    fields: taskFields,
    cols: [col('কাজ', 'title'), col('গ্রাহক', 'client'), col('ধরন', 'taskType'), col('শেষ তারিখ', 'dueDate'),
      col('বকেয়া', 'due', 'money'), col('অবস্থা', 'status')],
  },
  accounts: {
    key: 'incomeExpense',
    title: 'আয়-ব্যয়',
    fields: accountFields,
    cols: [col('তারিখ', 'date'), col('ধরন', 'type'), col('খাত', 'head'), col('পক্ষ', 'party'),
      col('পরিমাণ', 'amount', 'money'), col('মাধ্যম', 'method')],
  },
};

// ==== end Schema ====

// ==== Record modules ====

// A record is listed when its JSON text holds the query, so field names, ids and
// timestamps take part in the search as well as the values.
function matchesQuery(record, query) {
  return !query || JSON.stringify(record).toLowerCase().includes(query);
}

function crud(name) {
  const def = defs[name];
  const rows = db[def.key];
  $('#content').innerHTML =
    '<div class="toolbar">' +
    `<button data-add="${esc(name)}">＋ নতুন ${esc(def.title)}</button>` +
    '<div class="grow"><input id="q" placeholder="নাম, নম্বর, মোবাইল, দাগ, খতিয়ান দিয়ে খুঁজুন..."></div>' +
    `<span class="count-pill">মোট ${rows.length}</span>` +
    `<button class="ghost" data-export="${esc(name)}">CSV এক্সপোর্ট</button>` +
    '</div><div id="tableHost"></div>';
  const draw = () => {
    const query = $('#q').value.trim().toLowerCase();
    const shown = rows.filter((r) => matchesQuery(r, query));
    $('#tableHost').innerHTML = shown.length ? recordTable(name, def, shown) :
      '<div class="panel empty">কোনো তথ্য পাওয়া যায়নি</div>';
  };
  $('#q').addEventListener('input', draw);
  draw();
}

function recordTable(name, def, rows) {
  const head = def.cols.map((c) => `<th>${esc(c.label)}</th>`).join('') + '<th>অ্যাকশন</th>';
  const body = rows
    .map((r) => {
      const cells = def.cols.map((c) => `<td>${fmtCell(r[c.key], c.fmt, c.key)}</td>`).join('');
      const ref = `="${esc(name)}" data-id="${esc(r.id)}"`;
      return `<tr>${cells}<td><div class="actions-cell">` +
        `<button class="small ghost" data-view${ref}>দেখুন</button>` +
        `<button class="small" data-edit${ref}>এডিট</button>` +
        `<button class="small danger" data-delete${ref}>মুছুন</button>` +
        '</div></td></tr>';
    })
    .join('');
  return `<div class="table-wrap"><table class="table"><thead><tr>${head}</tr></thead><tbody>${body}</tbody></table></div>`;
}

function fieldHtml(field, row) {
  const raw = row ? row[field.name] : undefined;
  const value = raw === undefined || raw === null ? '' : String(raw);
  const required = field.required ? ' required' : '';
  const name = esc(field.name);
  let control;
  if (field.type === 'select') {
    const options = (field.options || [])
      .map((o) => `<option${value === o ? ' selected' : ''}>${esc(o)}</option>`)
      .join('');
    control = `<select name="${name}"${required}><option value="">নির্বাচন করুন</option>${options}</select>`;
  } else if (field.type === 'textarea') {
    control = `<textarea name="${name}"${required}>${esc(value)}</textarea>`;
  } else {
    const type = field.type || 'text';
    const step = type === 'number' ? ' step="any"' : '';
    control = `<input name="${name}" type="${esc(type)}" value="${esc(value)}"${step}${required}>`;
  }
  return `<label class="${field.full ? 'full' : ''}"><span>${esc(field.label)}${field.required ? ' *' : ''}</span>` +
    `${control}</label>`;
}

function findRecord(name, id) {
  return db[defs[name].key].find((r) => r.id === id);
}

function openModal(cardClass, html) {
  const modal = document.createElement('div');
  modal.className = 'modal';
  modal.innerHTML = `<div class="${cardClass}">${html}</div>`;
  document.body.appendChild(modal);
  return modal;
}

// Fields the office never types: the next client code, a task's open amount and a
// deed's total cost follow from the other values on every save.
function fillDerived(name, values) {
  if (name === 'clients' && !values.clientCode) {
    values.clientCode = 'C-' + String(db.clients.length + 1).padStart(4, '0');
  }
  if (name === 'tasks') values.due = String(Math.max(0, num(values.fee) - num(values.paid)));
  if (name === 'deeds') {
    values.totalCost = String(num(values.stampCost) + num(values.registrationFee) + num(values.taxVat) +
      num(values.serviceFee));
  }
}

function openForm(name, id) {
  const def = defs[name];
  let existing = id ? findRecord(name, id) : undefined;
  const heading = existing ? 'তথ্য সম্পাদনা' : 'নতুন ' + def.title;
  const modal = openModal('modal-card',
    `<div class="modal-head"><h3>${esc(heading)}</h3><button data-close>✕</button></div>` +
    '<form id="recordForm" class="form-grid">' + def.fields.map((fd) => fieldHtml(fd, existing || {})).join('') +
    '<div class="full modal-actions"><button type="button" class="ghost" data-close>বাতিল</button>' +
    '<button type="submit">সংরক্ষণ</button></div></form>');
  modal.querySelectorAll('[data-close]').forEach((b) => b.addEventListener('click', () => modal.remove()));
  modal.addEventListener('click', (e) => {
    if (e.target === modal) modal.remove();
  });
  const form = modal.querySelector('form');
  form.addEventListener('submit', (e) => {
    e.preventDefault();
    run(async () => {
      const values = {};
      for (const el of form.elements) {
        if (el.name) values[el.name] = el.value;
      }
      fillDerived(name, values);
      const now = nowIso();
      const action = existing ? 'সম্পাদনা' : 'নতুন';
      values.id = existing ? existing.id : uid();
      values.createdAt = existing && existing.createdAt ? existing.createdAt : now;
      values.updatedAt = now;
      if (existing) {
        Object.assign(existing, values);
      } else {
        db[def.key].unshift(values);
        // A failed save leaves the form open; pressing save again must update this
        // record, not add a second copy of it.
        existing = values;
      }
      await persist(action, name, displayName(name, values), values.id);
      modal.remove();
      render();
      toast('তথ্য সংরক্ষণ হয়েছে');
    });
  });
}

const MONEY_FIELDS = ['amount', 'fee', 'paid', 'due', 'deedValue', 'stampCost', 'registrationFee', 'taxVat',
  'serviceFee'];

function viewRecord(name, id) {
  const def = defs[name];
  const r = findRecord(name, id);
  if (!r) return;
  const items = def.fields
    .map((fd) => {
      const value = MONEY_FIELDS.includes(fd.name) ? money(r[fd.name]) : esc(r[fd.name]) || '—';
      return `<div class="detail-item${fd.full ? ' full' : ''}"><small>${esc(fd.label)}</small><b>${value}</b></div>`;
    })
    .join('');
  const modal = openModal('modal-card wide',
    `<div class="modal-head"><h3>${esc(def.title)} — ${esc(displayName(name, r))}</h3><button data-close>✕</button></div>` +
    `<div class="detail-grid">${items}</div>` +
    '<div class="modal-actions"><button class="ghost" data-print>প্রিন্ট</button>' +
    '<button data-edit-from-view>এডিট</button></div>');
  modal.querySelector('[data-close]').addEventListener('click', () => modal.remove());
  modal.querySelector('[data-print]').addEventListener('click', () => window.print());
  modal.querySelector('[data-edit-from-view]').addEventListener('click', () => {
    modal.remove();
    openForm(name, id);
  });
}

async function deleteRecord(name, id) {
  const def = defs[name];
  const r = findRecord(name, id);
  if (!r || !confirm('এই তথ্য স্থায়ীভাবে মুছবেন?')) return;
  db[def.key] = db[def.key].filter((x) => x.id !== id);
  await persist('মুছুন', name, displayName(name, r), r.id);
  render();
  toast('তথ্য মুছে ফেলা হয়েছে');
}

async function exportModule(name) {
  const def = defs[name];
  const reply = await api.exportCsv({
    name: 'Zarto-' + name,
    columns: def.cols.map((c) => ({ label: c.label, key: c.key })),
    rows: db[def.key],
  });
  if (reply && reply.ok) toast('CSV সংরক্ষণ হয়েছে');
}

// ==== end Record modules ====

// ==== Dashboard ====
// Owned by the pages work: dash(), card(v, l), quick(k, l), and the sums and the
// busy guard that the other office pages share.

const INCOME = 'আয়';
const EXPENSE = 'ব্যয়';
const TASK_DONE = 'সম্পন্ন';
const TASK_CANCELLED = 'বাতিল';

function sumOf(list, key, keep) {
  let total = 0;
  for (const r of list) if (!keep || keep(r)) total += num(r[key]);
  return total;
}

const ofType = (type) => (r) => r.type === type;
// An empty status counts as active: a task is finished only when marked done or cancelled.
const isActiveTask = (t) => t.status !== TASK_DONE && t.status !== TASK_CANCELLED;
const orDash = (v) => (v ? esc(v) : '—');
const pageLocale = () => (lang === 'bn' ? 'bn-BD' : 'en-GB');

// Long operations (upload, backup, restore, demo reset) each hold a named slot while they
// run: a second press is ignored instead of starting the same work twice, and every button
// marked with that slot in `data-busy` shows that it is working, also after a redraw.
const busyOps = new Map(); // slot -> label shown while working

function markBusy(root) {
  for (const b of (root || document).querySelectorAll('button[data-busy]')) {
    const label = busyOps.get(b.dataset.busy);
    if (label !== undefined && !b.classList.contains('working')) {
      b.dataset.idleText = b.textContent;
      b.textContent = label;
      b.classList.add('working');
      b.disabled = true;
      b.setAttribute('aria-busy', 'true');
    } else if (label === undefined && b.classList.contains('working')) {
      b.textContent = b.dataset.idleText;
      delete b.dataset.idleText;
      b.classList.remove('working');
      b.disabled = false;
      b.removeAttribute('aria-busy');
    }
  }
}

function isBusy(slot) {
  return busyOps.has(slot);
}

async function runBusy(slot, label, job) {
  if (busyOps.has(slot)) return undefined;
  busyOps.set(slot, label);
  markBusy();
  try {
    return await job();
  } finally {
    busyOps.delete(slot);
    markBusy();
  }
}

function card(v, l) {
  return `<div class="card"><b>${esc(v)}</b><span>${esc(l)}</span></div>`;
}

function quick(k, l) {
  return `<button data-quick="${esc(k)}">${esc(l)}</button>`;
}

// The chart's days: "now" moved back k days on the local calendar, written as a UTC date,
// because income records are matched by the date text alone.
function chartDays(now) {
  const days = [];
  for (let k = 6; k >= 0; k--) {
    const d = new Date(now.getTime());
    d.setDate(d.getDate() - k);
    days.push(d.toISOString().slice(0, 10));
  }
  return days;
}

function incomeBars() {
  const days = chartDays(new Date());
  const incomes = days.map((day) => sumOf(db.incomeExpense, 'amount', (r) => r.type === INCOME && r.date === day));
  // At least 1, so that small incomes are not blown up to a full bar.
  const scale = Math.max(1, ...incomes);
  return days.map((day, i) => ({
    income: incomes[i],
    height: Math.max(3, Math.round((incomes[i] / scale) * 100)),
    weekday: new Date(day + 'T00:00:00').toLocaleDateString(pageLocale(), { weekday: 'short' }),
  }));
}

function activityItems() {
  const items = [];
  for (const r of db.incomeExpense.slice(0, 12)) {
    items.push({
      date: r.date || '',
      kind: r.type || 'হিসাব',
      ref: r.reference || r.head || '',
      party: r.party,
      amount: num(r.amount),
      status: r.type,
    });
  }
  for (const t of db.tasks.slice(0, 10)) {
    items.push({
      date: String(t.updatedAt || t.createdAt || '').slice(0, 10),
      kind: 'কাজ/কেস',
      ref: t.title,
      party: t.client,
      amount: num(t.paid),
      status: t.status,
    });
  }
  for (const d of db.deeds.slice(0, 10)) {
    items.push({
      date: d.deedDate || '',
      kind: 'দলিল',
      ref: d.deedNo,
      party: d.buyer || d.seller,
      amount: num(d.serviceFee),
      status: d.status,
    });
  }
  // Latest first, undated last; the sort is stable, so equal dates keep gathering order.
  items.sort((a, b) => {
    if (!a.date || !b.date) return (a.date ? 0 : 1) - (b.date ? 0 : 1);
    return b.date.localeCompare(a.date);
  });
  return items.slice(0, 8);
}

function activityTable() {
  const items = activityItems();
  if (!items.length) return '<div class="empty">এখনও কোনো কার্যক্রম নেই</div>';
  const rows = items
    .map(
      (it) =>
        `<tr><td>${esc(dateFmt(it.date))}</td><td><span class="activity-type">${esc(it.kind)}</span></td>` +
        `<td>${orDash(it.ref)}</td><td>${orDash(it.party)}</td><td>${orDash(it.status)}</td>` +
        `<td>${it.amount === 0 ? '—' : money(it.amount)}</td></tr>`
    )
    .join('');
  return (
    '<div class="table-wrap dashboard-table"><table class="recent-table"><thead><tr>' +
    '<th>তারিখ</th><th>ধরন</th><th>রেফারেন্স</th><th>পক্ষ/গ্রাহক</th><th>অবস্থা</th><th>পরিমাণ</th>' +
    `</tr></thead><tbody>${rows}</tbody></table></div>`
  );
}

function dash() {
  const bars = incomeBars()
    .map(
      (b) =>
        `<div class="bar-day" title="${esc(money(b.income))}"><div class="bar-track">` +
        `<div class="bar-fill" style="height:${b.height}%"></div></div><small>${esc(b.weekday)}</small></div>`
    )
    .join('');
  $('#content').innerHTML =
    '<div class="dashboard-heading"><div><h2>অফিসের সারসংক্ষেপ</h2><p class="muted">জমি, দলিল, কাজ ও হিসাব এক নজরে</p></div>' +
    '<span class="live-pill">LIVE · LOCAL</span></div>' +
    '<div class="cards primary-stats">' +
    card(db.clients.length, 'মোট গ্রাহক') +
    card(db.lands.length, 'জমির রেকর্ড') +
    card(db.deeds.length, 'মোট দলিল') +
    card(db.tasks.filter(isActiveTask).length, 'চলমান কাজ') +
    '</div><div class="cards finance-stats">' +
    card(money(sumOf(db.incomeExpense, 'amount', ofType(INCOME))), 'মোট আয়') +
    card(money(sumOf(db.incomeExpense, 'amount', ofType(EXPENSE))), 'মোট ব্যয়') +
    card(money(sumOf(db.tasks, 'due')), 'গ্রাহক বকেয়া') +
    card(money(sumOf(db.taxes, 'due')), 'ভূমি কর বকেয়া') +
    '</div><div class="grid2 dashboard-middle"><div class="panel">' +
    '<div class="performance-head"><div><h3>৭ দিনের আয়</h3><span class="muted">Daily office performance</span></div>' +
    `<span class="live-pill">LIVE</span></div><div class="bar-chart">${bars}</div></div>` +
    '<div class="panel"><h3>দ্রুত কাজ</h3><div class="quick-grid">' +
    quick('clients', '＋ নতুন গ্রাহক') +
    quick('lands', '▦ জমি যোগ করুন') +
    quick('deeds', '✎ নতুন দলিল') +
    quick('mutations', '⇄ নামজারি') +
    quick('tasks', '✓ কাজ/কেস') +
    quick('accounts', '৳ আয়-ব্যয়') +
    '</div></div></div>' +
    '<div class="panel recent-panel"><div class="performance-head"><div><h3>সাম্প্রতিক কার্যক্রম</h3>' +
    '<span class="muted">Land, deed, task and payment activity</span></div>' +
    '<button class="ghost small" data-quick="reports">সব রিপোর্ট</button></div>' +
    activityTable() +
    '</div>';
}

// ==== end Dashboard ====

// ==== Documents ====
// Owned by the pages work: docs(), addDoc(), openDoc(id), deleteDoc(id).

function docRows(list) {
  if (!list.length) return '<div class="panel empty">কোনো ডকুমেন্ট নেই</div>';
  const rows = list
    .map(
      (d) =>
        `<tr><td>${esc(d.title)}</td><td>${orDash(d.client)}</td><td>${orDash(d.type)}</td><td>${orDash(d.fileName)}</td>` +
        `<td>${esc(dateFmt(String(d.createdAt || '').slice(0, 10)))}</td>` +
        `<td><div class="actions-cell"><button class="small ghost" data-open-doc="${esc(d.id)}">খুলুন</button>` +
        `<button class="small danger" data-delete-doc="${esc(d.id)}">মুছুন</button></div></td></tr>`
    )
    .join('');
  return (
    '<div class="table-wrap"><table class="table"><thead><tr><th>নাম</th><th>গ্রাহক</th><th>ধরন</th><th>ফাইল</th>' +
    `<th>তারিখ</th><th>অ্যাকশন</th></tr></thead><tbody>${rows}</tbody></table></div>`
  );
}

function drawDocs() {
  // Not trimmed: a lone blank is a real query (the entries whose JSON text holds a blank).
  const q = $('#q').value.toLowerCase();
  const list = q ? db.documents.filter((d) => JSON.stringify(d).toLowerCase().includes(q)) : db.documents;
  $('#docsHost').innerHTML = docRows(list);
}

function docs() {
  $('#content').innerHTML =
    '<div class="toolbar"><button data-add-doc data-busy="upload">＋ ডকুমেন্ট যোগ করুন</button>' +
    '<div class="grow"><input id="q" placeholder="ডকুমেন্ট খুঁজুন..."></div>' +
    `<span class="count-pill">মোট ${db.documents.length}</span></div><div id="docsHost"></div>`;
  $('#q').addEventListener('input', drawDocs);
  drawDocs();
  markBusy($('#content'));
}

// The prompt's answer, or the fallback when it was left empty or cancelled.
function askOr(question, prefill, fallback) {
  const answer = prompt(question, prefill);
  return answer || fallback;
}

async function addDoc() {
  await runBusy('upload', 'আপলোড হচ্ছে…', async () => {
    const reply = await api.addAttachment({});
    if (!reply || reply.ok !== true) return; // no file chosen
    // The file is stored already: cancelling a prompt keeps the entry with the default text.
    const title = askOr('ডকুমেন্টের নাম লিখুন', reply.fileName, reply.fileName);
    const client = askOr('গ্রাহকের নাম (প্রযোজ্য হলে)', '', '');
    const type = askOr('ধরন (এনআইডি/খতিয়ান/দলিল/পর্চা/নকশা/রসিদ ইত্যাদি)', '', '');
    const record = {
      id: uid(),
      title,
      client,
      type,
      fileName: reply.fileName,
      path: reply.storedPath,
      createdAt: nowIso(),
    };
    db.documents.unshift(record);
    await persist('ডকুমেন্ট যোগ', 'docs', title, record.id);
    render();
    toast('ডকুমেন্ট সংরক্ষণ হয়েছে');
  });
}

async function openDoc(id) {
  const d = db.documents.find((x) => x.id === id);
  if (d) await api.openAttachment(d.path);
}

async function deleteDoc(id) {
  const d = db.documents.find((x) => x.id === id);
  if (!d) return;
  if (!confirm('ডকুমেন্ট রেকর্ড ও সংরক্ষিত ফাইল মুছবেন?')) return;
  // A file that cannot be removed (a demo entry never had one) does not keep the entry;
  // a removal that fails outright stops here and keeps it.
  await api.removeAttachment(d.path);
  db.documents = db.documents.filter((x) => x.id !== id);
  await persist('ডকুমেন্ট মুছুন', 'docs', d.title, d.id);
  render();
}

// ==== end Documents ====

// ==== Calculator ====
// Owned by the pages work: calculator().

// Label, input id and the office setting that gives the starting value (none: 0).
const CALC_INPUTS = [
  ['জমি/দলিল মূল্য', 'calcValue', ''],
  ['স্ট্যাম্প %', 'calcStamp', 'deedFeePercent'],
  ['রেজিস্ট্রি %', 'calcReg', ''],
  ['কর/ভ্যাট %', 'calcTax', 'taxPercent'],
  ['নির্ধারিত অন্যান্য খরচ', 'calcOther', ''],
  ['মহুরি/সেবা ফি', 'calcService', 'serviceFee'],
];

// Value, stamp %, registration %, tax %, other cost and service fee, in the inputs' order.
const CALC_DEMOS = [
  ['ডেমো ১ · কবলা', '850000,1.5,1,2,2000,5000'],
  ['ডেমো ২ · হেবা', '600000,1.5,1,2,1500,4500'],
  ['ডেমো ৩ · বায়না', '420000,1.5,1,2,1200,4000'],
];

function deedCosts(value, stampRate, regRate, taxRate, other, service) {
  const stamp = (value * stampRate) / 100;
  const registration = (value * regRate) / 100;
  const tax = (value * taxRate) / 100;
  return { stamp, registration, tax, other, service, total: stamp + registration + tax + other + service };
}

function compute() {
  const c = deedCosts(...CALC_INPUTS.map(([, id]) => num($('#' + id).value)));
  const row = (label, v) => `<div class="report-row"><span>${label}</span><b>${money(v)}</b></div>`;
  $('#calcResult').innerHTML =
    '<div class="report-list">' +
    row('স্ট্যাম্প', c.stamp) +
    row('রেজিস্ট্রি', c.registration) +
    row('কর/ভ্যাট', c.tax) +
    row('অন্যান্য', c.other) +
    row('সেবা ফি', c.service) +
    `<div class="report-row"><span>মোট আনুমানিক খরচ</span><span class="calc-total">${money(c.total)}</span></div>` +
    '</div>';
}

function fillCalcDemo(values) {
  const parts = values.split(',');
  CALC_INPUTS.forEach(([, id], i) => {
    $('#' + id).value = parts[i];
  });
  compute();
  toast('ডেমো হিসাব বসানো হয়েছে');
}

function calculator() {
  const s = db.settings || {};
  const inputs = CALC_INPUTS.map(
    ([label, id, key]) =>
      `<label><span>${label}</span><input id="${id}" type="number" step="any" value="${esc((key && s[key]) || 0)}"></label>`
  ).join('');
  const demos = CALC_DEMOS.map(([text, values]) => `<button data-calc-demo="${values}">${text}</button>`).join('');
  $('#content').innerHTML =
    '<div class="panel" style="margin-bottom:14px"><div class="performance-head"><div><h3>৩টি ডেমো হিসাব</h3>' +
    '<span class="muted">এক ক্লিকে নমুনা মূল্য বসিয়ে ফল দেখুন</span></div></div>' +
    `<div class="quick-grid">${demos}</div></div>` +
    '<div class="calc-grid"><div class="panel"><h3>দলিল/রেজিস্ট্রি খরচ হিসাব</h3>' +
    `<div class="form-grid">${inputs}</div></div>` +
    '<div class="panel"><h3>হিসাব</h3><div id="calcResult"></div>' +
    '<p class="muted">হারগুলো অঞ্চল, দলিলের ধরন ও সরকারি বিধি অনুযায়ী পরিবর্তিত হতে পারে। এখানে আপনি নিজে হার বসিয়ে হিসাব করবেন।</p>' +
    '<button data-print-calc>প্রিন্ট</button></div></div>';
  for (const [, id] of CALC_INPUTS) $('#' + id).addEventListener('input', compute);
  for (const b of $$('#content [data-calc-demo]')) b.addEventListener('click', () => fillCalcDemo(b.dataset.calcDemo));
  compute();
}

// ==== end Calculator ====

// ==== Reports ====
// Owned by the pages work: reports().

function auditTimeline(entries) {
  if (!entries.length) return '<div class="empty">অডিট লগ নেই</div>';
  const when = (at) => new Date(at).toLocaleString(pageLocale());
  const items = entries
    .map(
      (a) =>
        `<div class="timeline-item"><b>${esc(a.action)} · ${esc(a.label || a.module)}</b><br>` +
        `<small>${esc(when(a.at))} · ${esc(a.user)}</small></div>`
    )
    .join('');
  return `<div class="timeline">${items}</div>`;
}

function reports() {
  const tasks = db.tasks;
  const row = (label, v) => `<div class="report-row"><span>${label}</span><b>${esc(v)}</b></div>`;
  $('#content').innerHTML =
    '<div class="cards">' +
    card(db.clients.length, 'গ্রাহক') +
    card(db.deeds.length, 'দলিল') +
    card(db.mutations.length, 'নামজারি') +
    card(db.documents.length, 'ডকুমেন্ট') +
    card(money(sumOf(db.incomeExpense, 'amount', ofType(INCOME))), 'মোট আয়') +
    card(money(sumOf(db.incomeExpense, 'amount', ofType(EXPENSE))), 'মোট ব্যয়') +
    card(money(sumOf(tasks, 'due')), 'কাজের বকেয়া') +
    card(money(sumOf(db.taxes, 'due')), 'ভূমি কর বকেয়া') +
    '</div><div class="grid2"><div class="panel"><h3>কাজের অবস্থা</h3><div class="report-list">' +
    row('চলমান/অপেক্ষমাণ', tasks.filter(isActiveTask).length) +
    row('সম্পন্ন', tasks.filter((t) => t.status === TASK_DONE).length) +
    row('মোট', tasks.length) +
    '</div></div><div class="panel"><h3>এক্সপোর্ট ও প্রিন্ট</h3><div class="quick-grid">' +
    '<button data-report-export="clients">গ্রাহক CSV</button>' +
    '<button data-report-export="lands">জমি CSV</button>' +
    '<button data-report-export="deeds">দলিল CSV</button>' +
    '<button data-report-export="accounts">হিসাব CSV</button>' +
    '<button class="ghost" data-export-json>সব ডেটা JSON</button>' +
    '<button class="ghost" data-print-report>এই রিপোর্ট প্রিন্ট</button>' +
    '</div></div></div>' +
    '<div class="panel" style="margin-top:14px"><h3>সাম্প্রতিক অডিট লগ</h3>' +
    auditTimeline(db.audit.slice(0, 20)) +
    '</div>';
}

// ==== end Reports ====

// ==== Settings ====
// Owned by the pages work: settings(), restore(), saveOffice(), resetDemo().

// Label, control id, settings key and kind of control of the office form.
const OFFICE_FIELDS = [
  ['অফিস/ব্যবসার নাম', 'biz', 'businessName', 'text'],
  ['মালিক/মহুরির নাম', 'ownerName', 'ownerName', 'text'],
  ['মোবাইল', 'officeMobile', 'mobile', 'text'],
  ['ঠিকানা', 'officeAddress', 'address', 'textarea'],
  ['ডিফল্ট স্ট্যাম্প %', 'feeP', 'deedFeePercent', 'number'],
  ['ডিফল্ট কর/ভ্যাট %', 'taxP', 'taxPercent', 'number'],
  ['ডিফল্ট সেবা ফি', 'serviceFee', 'serviceFee', 'number'],
];

function officeControl([label, id, key, kind]) {
  const value = esc(db.settings[key]);
  if (kind === 'textarea') {
    return `<label class="full"><span>${label}</span><textarea id="${id}">${value}</textarea></label>`;
  }
  const type = kind === 'number' ? ' type="number" step="any"' : '';
  return `<label><span>${label}</span><input id="${id}"${type} value="${value}"></label>`;
}

function settings() {
  $('#content').innerHTML =
    '<div class="panel settings-section"><h3>অফিস তথ্য</h3>' +
    `<div class="form-grid">${OFFICE_FIELDS.map(officeControl).join('')}</div>` +
    '<div class="modal-actions"><button data-save-office>অফিস সেটিংস সংরক্ষণ</button></div></div>' +
    '<div class="grid2"><div class="panel"><h3>ব্যাকআপ ও ডেটা</h3><div class="quick-grid">' +
    '<button data-backup data-busy="backup">ব্যাকআপ তৈরি</button>' +
    '<button class="ghost" data-restore data-busy="restore">ব্যাকআপ রিস্টোর</button>' +
    '<button class="ghost" data-export-json>সব ডেটা JSON</button>' +
    '<button class="ghost" data-open-data>লোকাল ডেটা ফোল্ডার</button>' +
    '<button class="danger" data-reset-demo data-busy="reset">৩টি করে ডেমো ডেটা পুনরায় বসান</button>' +
    `</div><p class="muted">লোকাল ডেটা: ${esc(meta && meta.userData)}</p>` +
    '<p class="muted">ডেমো রিসেট করলে বর্তমান লোকাল ব্যবসার ডেটা প্রতিস্থাপিত হবে। আগে ব্যাকআপ নিন।</p></div></div>';
  markBusy($('#content'));
}

async function saveOffice() {
  // A number control without a readable number gives the empty text, stored as it is.
  for (const [, id, key] of OFFICE_FIELDS) db.settings[key] = $('#' + id).value;
  await persist('সেটিংস', 'settings', 'অফিস সেটিংস', '');
  toast('অফিস সেটিংস সংরক্ষণ হয়েছে');
}

// Restore and reset take over the whole document that the host or the bridge hands back
// (already stored there, with its own audit list), so nothing is saved again here.
async function replaceDocument(slot, label, question, call, done) {
  if (isBusy(slot) || !confirm(question)) return;
  await runBusy(slot, label, async () => {
    const reply = await call();
    if (!reply || reply.ok !== true) return; // no file chosen
    db = reply.data;
    render();
    toast(done);
  });
}

async function restore() {
  await replaceDocument(
    'restore',
    'রিস্টোর হচ্ছে…',
    'বর্তমান ডেটা ব্যাকআপ ফাইলের ডেটা দিয়ে প্রতিস্থাপন করবেন?',
    () => api.restoreDialog(),
    'ব্যাকআপ রিস্টোর হয়েছে'
  );
}

async function resetDemo() {
  await replaceDocument(
    'reset',
    'ডেমো ডেটা বসানো হচ্ছে…',
    'বর্তমান লোকাল ডেটা সরিয়ে প্রতিটি মডিউলে ৩টি করে ডেমো ডেটা বসাবেন?',
    () => api.resetDemo(),
    'ডেমো ডেটা পুনরায় বসানো হয়েছে'
  );
}

// ==== end Settings ====

// ==== Shell: pages, navigation, sign-in and start-up ====

function pageFor(key) {
  if (defs[key]) return () => crud(key);
  const pages = { dashboard: dash, docs, calculator, reports, settings };
  return pages[key] || dash;
}

function nav() {
  $('#nav').innerHTML = modules
    .map((m) => `<button class="navbtn${m.key === current ? ' active' : ''}" data-nav="${esc(m.key)}">` +
      `<span class="ico">${esc(m.icon)}</span><span>${esc(T(m.key))}</span></button>`)
    .join('');
}

function render() {
  nav();
  $('#pageTitle').textContent = T(current);
  pageFor(current)();
}

// Runs a handler and shows its failure, whether it throws at once or rejects later.
function run(job) {
  try {
    const result = job();
    if (result && typeof result.then === 'function') result.catch(showFailure);
  } catch (err) {
    showFailure(err);
  }
}

function goTo(key) {
  current = key;
  render();
}

function onContentClick(e) {
  const button = e.target.closest('button');
  if (!button || !$('#content').contains(button)) return;
  const d = button.dataset;
  if (d.add) run(() => openForm(d.add));
  else if (d.edit) run(() => openForm(d.edit, d.id));
  else if (d.view) run(() => viewRecord(d.view, d.id));
  else if (d.delete) run(() => deleteRecord(d.delete, d.id));
  else if (d.quick) {
    const key = d.quick;
    goTo(key);
    setTimeout(() => {
      const add = $$('#content [data-add]').find((el) => el.dataset.add === key);
      if (add) add.click();
    }, 20);
  } else if (d.export) run(() => exportModule(d.export));
  else if ('addDoc' in d) run(() => addDoc());
  else if (d.openDoc) run(() => openDoc(d.openDoc));
  else if (d.deleteDoc) run(() => deleteDoc(d.deleteDoc));
  else if (d.reportExport) run(() => exportModule(d.reportExport));
  else if ('exportJson' in d) run(exportJsonData);
  else if ('printReport' in d || 'printCalc' in d) window.print();
  else if ('saveOffice' in d) run(() => saveOffice());
  else if ('backup' in d) run(backup);
  else if ('restore' in d) run(() => restore());
  else if ('openData' in d) run(() => api.openUserData());
  else if ('resetDemo' in d) run(() => resetDemo());
}

function onNavClick(e) {
  const button = e.target.closest('button[data-nav]');
  if (button) goTo(button.dataset.nav);
}

function fillToday() {
  $('#todayLabel').textContent = new Date().toLocaleDateString(lang === 'bn' ? 'bn-BD' : 'en-GB', {
    weekday: 'long',
    day: '2-digit',
    month: 'long',
    year: 'numeric',
  });
}

function showLangButton() {
  $('#langBtn').textContent = lang === 'bn' ? 'EN' : 'বাংলা';
}

async function switchLanguage() {
  lang = lang === 'bn' ? 'en' : 'bn';
  db.settings.language = lang;
  await persist('ভাষা', 'settings', lang, '');
  showLangButton();
  fillToday();
  render();
}

function applyTheme() {
  document.documentElement.classList.toggle('light', localStorage.getItem(THEME_KEY) === 'light');
}

function toggleTheme() {
  localStorage.setItem(THEME_KEY, localStorage.getItem(THEME_KEY) === 'light' ? 'dark' : 'light');
  applyTheme();
}

function globalSearch() {
  const modal = document.createElement('div');
  modal.className = 'modal';
  modal.innerHTML =
    '<div class="modal-card wide"><div class="modal-head"><h3>সব তথ্য খুঁজুন</h3><button data-close>✕</button></div>' +
    '<input id="gq" autofocus placeholder="নাম, মোবাইল, এনআইডি, দাগ, খতিয়ান, দলিল নম্বর...">' +
    '<div id="gresults" class="search-results" style="margin-top:12px"></div></div>';
  document.body.appendChild(modal);
  const box = modal.querySelector('#gq');
  const results = modal.querySelector('#gresults');
  const draw = () => {
    const q = box.value.trim().toLowerCase();
    if (!q) {
      results.innerHTML = '<div class="empty">খোঁজার শব্দ লিখুন</div>';
      return;
    }
    const sources = Object.values(defs).map((def) => ({ title: def.title, rows: db[def.key] }));
    sources.push({ title: 'ডকুমেন্ট', rows: db.documents });
    const hits = [];
    for (const source of sources) {
      for (const r of source.rows) {
        if (hits.length < 50 && JSON.stringify(r).toLowerCase().includes(q)) hits.push({ title: source.title, r });
      }
    }
    if (!hits.length) {
      results.innerHTML = '<div class="empty">কিছু পাওয়া যায়নি</div>';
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

function mobileOK(mobile) {
  return /^(\+?88)?01[3-9]\d{8}$/.test(mobile.replace(/\s+/g, ''));
}

async function digest(text) {
  const bytes = await crypto.subtle.digest('SHA-256', new TextEncoder().encode(text));
  return Array.from(new Uint8Array(bytes), (b) => b.toString(16).padStart(2, '0')).join('');
}

function selectTab(login) {
  $('#loginTab').classList.toggle('active', login);
  $('#registerTab').classList.toggle('active', !login);
  $('#loginPane').classList.toggle('hidden', !login);
  $('#registerPane').classList.toggle('hidden', login);
}

async function registerLocal() {
  const name = $('#registerName').value.trim();
  const mobile = $('#registerMobile').value.trim();
  const password = $('#registerPassword').value;
  const confirmation = $('#registerConfirm').value;
  const msg = $('#registerMsg');
  msg.textContent = '';
  msg.style.color = '';
  let problem = '';
  if (!name) problem = 'নাম লিখুন';
  else if (!mobileOK(mobile)) problem = 'সঠিক ১১ সংখ্যার মোবাইল নম্বর দিন';
  else if (password.length < 4) problem = 'পাসওয়ার্ড কমপক্ষে ৪ অক্ষরের দিন';
  else if (confirmation !== password) problem = 'দুই পাসওয়ার্ড মিলছে না';
  if (problem) {
    msg.textContent = problem;
    return;
  }
  const salt = uid();
  const hash = await digest(salt + password);
  localStorage.setItem(ACCOUNT_KEY, JSON.stringify({ name, mobile, salt, hash }));
  msg.textContent = 'লোকাল রেজিস্ট্রেশন সম্পন্ন। এখন লগইন করুন।';
  msg.style.color = 'var(--brand)';
  $('#loginMobile').value = mobile;
  setTimeout(() => $('#loginTab').click(), 500);
}

async function login() {
  const msg = $('#loginMsg');
  msg.textContent = '';
  const mobile = $('#loginMobile').value.trim();
  const password = $('#loginPassword').value;
  const account = getAccount();
  if (!account) {
    msg.textContent = 'প্রথমে রেজিস্টার করুন';
    return;
  }
  if (mobile !== String(account.mobile) || (await digest(account.salt + password)) !== account.hash) {
    msg.textContent = 'মোবাইল বা পাসওয়ার্ড সঠিক নয়';
    return;
  }
  sessionStorage.setItem(SESSION_KEY, JSON.stringify({ mobile: account.mobile, name: account.name }));
  enterApp(account.name);
}

function enterApp(name) {
  $('#login').classList.add('hidden');
  $('#app').classList.remove('hidden');
  $('#userName').textContent = name || 'QuendroSoft Administrator';
  fillToday();
  applyTheme();
  render();
}

function logout() {
  sessionStorage.removeItem(SESSION_KEY);
  location.reload();
}

function wireControls() {
  $('#loginBtn').addEventListener('click', () => run(login));
  $('#loginPassword').addEventListener('keydown', (e) => {
    if (e.key === 'Enter') run(login);
  });
  $('#registerBtn').addEventListener('click', () => run(registerLocal));
  $('#loginTab').addEventListener('click', () => selectTab(true));
  $('#registerTab').addEventListener('click', () => selectTab(false));
  $('#showPassword').addEventListener('change', (e) => {
    $('#loginPassword').type = e.target.checked ? 'text' : 'password';
  });
  $('#globalSearchBtn').addEventListener('click', globalSearch);
  $('#themeBtn').addEventListener('click', toggleTheme);
  $('#langBtn').addEventListener('click', () => run(switchLanguage));
  $('#backupBtn').addEventListener('click', () => run(backup));
  $('#logoutBtn').addEventListener('click', logout);
}

async function start() {
  meta = await api.getMeta();
  db = await api.load();
  lang = (db.settings && db.settings.language) || 'bn';
  applyTheme();
  fillToday();
  showLangButton();
  wireControls();
  const account = getAccount();
  if (account) $('#loginMobile').value = account.mobile || '';
  const session = getSession();
  if (session) enterApp(session.name);
}

// A failure no handler caught (a page's own listener, say) is still shown.
window.addEventListener('unhandledrejection', (e) => showFailure(e.reason));

$('#content').addEventListener('click', onContentClick);
$('#nav').addEventListener('click', onNavClick);
start().catch((err) => {
  $('#loginMsg').textContent = 'ডেটা লোড করা যায়নি: ' + (err && err.message ? err.message : String(err));
  showFailure(err);
});

// ==== end Shell ====
