// The shell every page builds on: the shared state, texts, formatting, toasts, the busy
// guard for long operations, saving, and navigation between pages.
import { formatBengaliDate } from './lib/bengali-calendar.js';
import { showsBengaliDate } from './office/options.js';

import { documentBlob, recordIdChanged } from './docjson.js';

export const api = window.zartoAPI;

// Shared mutable state. Pages read and change it in place through this one object.
export const state = {
  db: null, // the database document, changed in place by every page
  meta: {}, // the bridge's getMeta reply, read once at start
  current: 'dashboard',
  lang: 'bn',
};

export const ACCOUNT_KEY = 'zarto_kelpin_account_v4';
export const SESSION_KEY = 'zarto_kelpin_session_v4';
const THEME_KEY = 'zarto_kelpin_theme_v4';

const TEXT = {
  dashboard: ['ড্যাশবোর্ড', 'Dashboard'],
  clients: ['গ্রাহক', 'Clients'],
  lands: ['জমির তথ্য', 'Land'],
  records: ['খতিয়ান / দাগ', 'Khatian / Dag'],
  deeds: ['দলিল', 'Deeds'],
  mutations: ['নামজারি', 'Mutation'],
  taxes: ['খাজনা / ভূমি কর', 'Land Tax'],
  tasks: ['কাজ / কেস', 'Tasks / Cases'],
  docs: ['ডকুমেন্ট', 'Documents'],
  accounts: ['আয়-ব্যয়', 'Accounts'],
  calculator: ['খরচ ক্যালকুলেটর', 'Cost Calculator'],
  reports: ['রিপোর্ট', 'Reports'],
  settings: ['সেটিংস', 'Settings'],
  ledger: ['গ্রাহকের সব তথ্য', 'Client ledger'],
};

export const modules = [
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

export function T(k) {
  const pair = TEXT[k];
  if (!pair) return k;
  return state.lang === 'bn' ? pair[0] : pair[1];
}

export const $ = (selector) => document.querySelector(selector);
export const $$ = (selector) => Array.from(document.querySelectorAll(selector));

const ESCAPES = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' };

export function esc(v) {
  if (v === undefined || v === null) return '';
  return String(v).replace(/[&<>"']/g, (c) => ESCAPES[c]);
}

// A list cell that its column may cut short: hovering shows the whole text.
export function listCell(text, html = esc(text)) {
  return `<td title="${esc(text)}">${html}</td>`;
}

export function uid() {
  return Date.now().toString(36) + Math.random().toString(36).slice(2, 8);
}

export function nowIso() {
  return new Date().toISOString();
}

// Stored amounts are texts or numbers; anything else (an object, a list, a flag restored
// from elsewhere) counts as 0 rather than as what Number() would make of it.
export function num(v) {
  if (typeof v === 'number') return Number.isFinite(v) ? v : 0;
  if (typeof v !== 'string' || v === '') return 0;
  const n = Number(v);
  return Number.isFinite(n) ? n : 0;
}

// Stored texts come in two spellings of য় and ড়: the single code points offices' documents
// carry, and the letter followed by a nukta that older copies of this client wrote. Both
// decompose to the same sequence, so every comparison of a stored value with a text goes
// through this one key (NFC would not do: it leaves the two forms apart).
function textKey(v) {
  return v === undefined || v === null ? '' : String(v).normalize('NFD');
}

export const sameText = (a, b) => textKey(a) === textKey(b);
export const hasText = (text, part) => textKey(text).includes(textKey(part));
// What a search compares: the text's key in lower case.
export const searchKey = (v) => textKey(v).toLowerCase();

// A collection restored from elsewhere may hold nulls, numbers or lists. They stay in the
// document as they are but take no part in lists, counts and sums.
export const isRecord = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);

export function recordsOf(key) {
  const list = state.db[key];
  return Array.isArray(list) ? list.filter(isRecord) : [];
}

// Formatters are costly to make and lists use them for every cell: one per language.
const formatters = new Map(); // lang -> { money, date }

function formattersFor(lang) {
  let f = formatters.get(lang);
  if (!f) {
    f = {
      money: new Intl.NumberFormat(lang === 'bn' ? 'bn-BD' : 'en-US', { maximumFractionDigits: 2 }),
      date: new Intl.DateTimeFormat(lang === 'bn' ? 'bn-BD' : 'en-GB'),
    };
    formatters.set(lang, f);
  }
  return f;
}

export function money(v) {
  return '৳ ' + formattersFor(state.lang).money.format(num(v));
}

export function dateFmt(v) {
  if (!v) return '';
  const date = new Date(String(v) + 'T00:00:00');
  // The text toLocaleDateString gives for a date it cannot read.
  if (Number.isNaN(date.getTime())) return 'Invalid Date';
  return formattersFor(state.lang).date.format(date);
}

export function toast(msg, bad) {
  const item = document.createElement('div');
  item.className = bad ? 'toast-item bad' : 'toast-item';
  item.textContent = msg;
  $('#toast').appendChild(item);
  setTimeout(() => item.remove(), 3200);
}

// Every failed operation ends in a visible message instead of silence.
export function showFailure(err) {
  const text = err && err.message ? err.message : String(err);
  toast('ব্যর্থ হয়েছে: ' + text, true);
}

function readJson(storage, key) {
  try {
    const value = JSON.parse(storage.getItem(key));
    return value && typeof value === 'object' ? value : null;
  } catch (_) {
    return null;
  }
}

export function getSession() {
  return readJson(sessionStorage, SESSION_KEY);
}

export function getAccount() {
  return readJson(localStorage, ACCOUNT_KEY);
}

function addAudit(action, module, label, id) {
  const session = getSession();
  state.db.audit.unshift({
    id: uid(),
    at: nowIso(),
    action,
    module,
    label: label || '',
    recordId: id || '',
    user: (session && session.name) || 'Local',
  });
  state.db.audit.splice(1000);
}

// Saving. One save is in flight at a time; changes made while it runs are written together
// by one following save of the document as it then stands, so an older copy can never land
// after a newer one. Each caller waits for the save that carries its change.
const saves = { running: null, next: null };

function deferred() {
  const d = {};
  d.promise = new Promise((resolve, reject) => Object.assign(d, { resolve, reject }));
  return d;
}

async function startSave() {
  const waiting = saves.next;
  saves.next = null;
  saves.running = waiting.promise;
  try {
    await api.save(state.db, documentBlob);
    waiting.resolve();
  } catch (err) {
    waiting.reject(err);
  }
  // Before anyone waiting on this save resumes, so that they find the following one running.
  saves.running = null;
  if (saves.next) startSave();
}

function saveDocument() {
  if (saves.next) return saves.next.promise; // joins the save that follows the running one
  const waiting = deferred();
  saves.next = waiting;
  if (!saves.running) startSave();
  return waiting.promise;
}

// Resolves once no save is running or waiting, whatever their outcome.
export async function savesSettled() {
  while (saves.running) await saves.running.catch(() => {});
}

// Saves the document after a change. `id` names the record that changed, whose cached
// JSON is made again; a change in place to any other record must call recordChanged first.
export async function persist(action, module, label, id) {
  if (editsHeld) throw new Error('পুরো ডেটা প্রতিস্থাপন চলছে; শেষ হলে আবার চেষ্টা করুন');
  if (action) addAudit(action, module, label, id);
  recordIdChanged(state.db, id);
  await saveDocument();
}

// While a restore or demo reset replaces the whole document the page takes no edits: the
// frame and any open window go inert under a cover that says what is happening. Saves
// already asked for are written first, so none of them lands after the new document.
let editsHeld = ''; // the cover's text while edits are held
let heldElements = [];

export async function holdEdits(label) {
  if (!editsHeld) {
    editsHeld = label;
    const cover = document.createElement('div');
    cover.id = 'busyCover';
    cover.className = 'busy-cover';
    cover.setAttribute('role', 'status');
    cover.setAttribute('aria-busy', 'true');
    cover.textContent = label;
    heldElements = Array.from(document.body.children).filter((el) => el.id !== 'toast' && !el.inert);
    for (const el of heldElements) el.inert = true;
    document.body.appendChild(cover);
  }
  await savesSettled();
}

export function releaseEdits() {
  if (!editsHeld) return;
  editsHeld = '';
  for (const el of heldElements) el.inert = false;
  heldElements = [];
  const cover = $('#busyCover');
  if (cover) cover.remove();
}

export const editsAreHeld = () => editsHeld !== '';

export function displayName(name, r) {
  if (!r) return '';
  for (const k of ['name', 'title', 'deedNo', 'caseNo', 'owner', 'head']) {
    if (r[k]) return r[k];
  }
  return '';
}

// The header button and the settings page share one backup at a time.
export function backup() {
  return runBusy('backup', 'ব্যাকআপ হচ্ছে…', async () => {
    const reply = await api.backup();
    if (reply && reply.ok) toast('ব্যাকআপ তৈরি হয়েছে: ' + reply.path);
  });
}

export async function exportJsonData() {
  const reply = await api.exportJson(state.db);
  if (reply && reply.ok) toast('JSON এক্সপোর্ট হয়েছে');
}

export const pageLocale = () => (state.lang === 'bn' ? 'bn-BD' : 'en-GB');

// Long operations (upload, backup, restore, demo reset) each hold a named slot while they
// run: a second press is ignored instead of starting the same work twice, and every button
// marked with that slot in `data-busy` shows that it is working, also after a redraw.
const busyOps = new Map(); // slot -> label shown while working

// Backups and restores report how far they have come (the host counts the bytes). Once one
// has taken half a second, its busy buttons show a bar with the percentage.
const busyProgress = new Map(); // slot -> percent done
const PROGRESS_DELAY_MS = 500;
const PROGRESS_EVERY_MS = 250;
const wait = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

function busyMarkup(slot, label) {
  const percent = busyProgress.get(slot);
  if (percent === undefined) return esc(label);
  return `${esc(label)} <progress max="100" value="${percent}"></progress> ${percent}%`;
}

export function markBusy(root) {
  for (const b of (root || document).querySelectorAll('button[data-busy]')) {
    const label = busyOps.get(b.dataset.busy);
    if (label !== undefined) {
      if (!b.classList.contains('working')) {
        b.dataset.idleText = b.textContent;
        b.classList.add('working');
        b.disabled = true;
        b.setAttribute('aria-busy', 'true');
      }
      const markup = busyMarkup(b.dataset.busy, label);
      if (b.innerHTML !== markup) b.innerHTML = markup;
    } else if (b.classList.contains('working')) {
      b.textContent = b.dataset.idleText;
      delete b.dataset.idleText;
      b.classList.remove('working');
      b.disabled = false;
      b.removeAttribute('aria-busy');
    }
  }
}

async function watchProgress(slot) {
  await wait(PROGRESS_DELAY_MS);
  while (busyOps.has(slot)) {
    try {
      const p = await api.progress();
      if (busyOps.has(slot) && p && p.operation === slot && p.total > 0) {
        busyProgress.set(slot, Math.min(100, Math.floor((p.done * 100) / p.total)));
        markBusy();
      }
    } catch (_) {
      // A missed reading only leaves the bar where it was; the operation's own reply
      // decides what the user is told.
    }
    await wait(PROGRESS_EVERY_MS);
  }
}

export function isBusy(slot) {
  return busyOps.has(slot);
}

export async function runBusy(slot, label, job) {
  if (busyOps.has(slot)) return undefined;
  busyOps.set(slot, label);
  markBusy();
  if (slot === 'backup' || slot === 'restore') watchProgress(slot);
  try {
    return await job();
  } finally {
    busyOps.delete(slot);
    busyProgress.delete(slot);
    markBusy();
  }
}

// Page key -> function that draws the page into #content; an unknown key shows the dashboard.
const pages = new Map();

export function definePage(key, draw) {
  pages.set(key, draw);
}

function pageFor(key) {
  return pages.get(key) || pages.get('dashboard');
}

function nav() {
  $('#nav').innerHTML = modules
    .map((m) => `<button class="navbtn${m.key === state.current ? ' active' : ''}" data-nav="${esc(m.key)}">` +
      `<span class="ico">${esc(m.icon)}</span><span>${esc(T(m.key))}</span></button>`)
    .join('');
}

// A page that cannot be drawn (a document too odd for it) says so instead of leaving
// the content area blank.
export function render() {
  nav();
  $('#pageTitle').textContent = T(state.current);
  try {
    pageFor(state.current)();
  } catch (err) {
    $('#content').innerHTML = '<div class="panel empty">এই পাতাটি দেখানো যায়নি</div>';
    showFailure(err);
  }
}

// Runs a handler and shows its failure, whether it throws at once or rejects later.
export function run(job) {
  try {
    const result = job();
    if (result && typeof result.then === 'function') result.catch(showFailure);
  } catch (err) {
    showFailure(err);
  }
}

export function goTo(key) {
  state.current = key;
  render();
}

export function fillToday() {
  $('#todayLabel').textContent = new Date().toLocaleDateString(state.lang === 'bn' ? 'bn-BD' : 'en-GB', {
    weekday: 'long',
    day: '2-digit',
    month: 'long',
    year: 'numeric',
  });
  $('#todayBengali').textContent = showsBengaliDate(state.db && state.db.settings) ? formatBengaliDate(new Date(), state.lang) : '';
}

export function applyTheme() {
  document.documentElement.classList.toggle('light', localStorage.getItem(THEME_KEY) === 'light');
}

export function toggleTheme() {
  localStorage.setItem(THEME_KEY, localStorage.getItem(THEME_KEY) === 'light' ? 'dark' : 'light');
  applyTheme();
}
