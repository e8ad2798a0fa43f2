// The client's entry: registers the pages, routes the content area's buttons, wires the
// header and the sign-in form, and starts the app with the stored document.
import { prepare } from './docjson.js';
import { page as calculator } from './pages/calculator.js';
import { page as dashboard } from './pages/dashboard.js';
import { page as documents } from './pages/documents.js';
import { page as ledger } from './pages/ledger.js';
import { page as reports } from './pages/reports.js';
import { page as settings } from './pages/settings.js';
import { actions as dueActions } from './office/due.js';
import { actions as receiptActions } from './office/receipt.js';
import { actions as recordActions, crud } from './records.js';
import { defs } from './schema.js';
import { globalSearch } from './search.js';
import {
  $, api, backup, definePage, editsAreHeld, fillToday, getAccount, getSession, goTo, persist, render, run, savesSettled,
  showFailure, state, toast, applyTheme, toggleTheme,
} from './shell.js';
import { enterApp, login, logout, registerLocal, selectTab } from './signin.js';

const PAGES = [dashboard, documents, calculator, reports, settings, ledger];

for (const key of Object.keys(defs)) definePage(key, () => crud(key));
for (const p of PAGES) definePage(p.key, p.render);

// The content area's buttons name their action in a data attribute (data-edit="clients" is
// the edit action), so pages drawn again need no listeners of their own.
const ACTIONS = Object.entries(Object.assign({}, recordActions, receiptActions, dueActions, ...PAGES.map((p) => p.actions)));

function onContentClick(e) {
  const button = e.target.closest('button');
  if (!button || !$('#content').contains(button)) return;
  const d = button.dataset;
  const hit = ACTIONS.find(([key]) => d[key] !== undefined);
  if (hit) run(() => hit[1](d));
}

function onNavClick(e) {
  const button = e.target.closest('button[data-nav]');
  if (button) goTo(button.dataset.nav);
}

function showLangButton() {
  $('#langBtn').textContent = state.lang === 'bn' ? 'EN' : 'বাংলা';
}

async function switchLanguage() {
  state.lang = state.lang === 'bn' ? 'en' : 'bn';
  state.db.settings.language = state.lang;
  await persist('ভাষা', 'settings', state.lang, '');
  showLangButton();
  fillToday();
  render();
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

// Another tab of the app stored the document (browser mode): this page takes that copy
// rather than overwriting it with its own at the next save. A restore running here
// brings its own document.
async function reloadFromOtherTab() {
  if (editsAreHeld()) return;
  await savesSettled();
  state.db = await api.load();
  render();
  toast('অন্য একটি ট্যাবে ডেটা বদলানো হয়েছে; সেই ডেটা এখন দেখানো হচ্ছে');
}

async function start() {
  state.meta = await api.getMeta();
  state.db = await api.load();
  state.lang = (state.db.settings && state.db.settings.language) || 'bn';
  prepare(state.db).catch(showFailure);
  applyTheme();
  fillToday();
  showLangButton();
  wireControls();
  api.watchOtherTabs(() => run(reloadFromOtherTab));
  const account = getAccount();
  // What the user typed while the document loaded stays.
  if (account && !$('#loginMobile').value) $('#loginMobile').value = account.mobile || '';
  const session = getSession();
  if (session) enterApp(session.name);
}

// A failure no handler caught (a page's own listener, say) is still shown.
window.addEventListener('unhandledrejection', (e) => showFailure(e.reason));

$('#content').addEventListener('click', onContentClick);
$('#nav').addEventListener('click', onNavClick);
start().catch((err) => {
  $('#loginMsg').textContent = 'ডেটা লোড করা যায়নি: ' + (err && err.message ? err.message : String(err));
  showFailure(err);
});
