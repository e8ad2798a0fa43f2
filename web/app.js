// The client's entry: puts the first page's features into the core (pages, hooks, actions)
// and names the pages whose code comes later (app-later.js), makes the page fit the mode
// the bridge runs in, wires the header and the sign-in form, and starts the app with the
// stored document.
import { makeAhead } from './core/record-index.js';
import { t, translateStatic } from './core/i18n.js';
import { actionOf, defineActions, definePage, goTo, render, setNavigation } from './core/navigation.js';
import { editsAreHeld, persist, savesSettled } from './core/saving.js';
import { kinds } from './core/schema.js';
import { esc } from './core/text.js';
import { api, documentLoaded, firstPageReady, loadDocument, state, whenEarlyFiguresWrong } from './core/state.js';
import { keepAhead, nextIdlePeriod, prepare } from './doc/docjson.js';
import { FIRST_PAGE_KEY, firstPageOf } from './doc/first-page.js';
import { getAccount, getSession } from './storage/index.js';
import { $ } from './ui/dom.js';
import { run, showFailure, toast } from './ui/feedback.js';
import { applyTheme, fillToday, toggleTheme } from './ui/header.js';
import { actions as placeActions, showPlace } from './features/backup/backup-place.js';
import { reminderPanel } from './features/backup/backup-reminder.js';
import { actions as dataActions, backup } from './features/backup/data-tools.js';
import { actions as dueActions } from './features/dashboard/due.js';
import { extendDashboard, page as dashboard } from './features/dashboard/page.js';
import { globalSearch } from './features/records/search.js';
import { drawAppAhead, enterApp, login, logout, redrawIfShown, registerLocal, selectTab, showSignIn } from './features/signin/signin.js';

// The rest of the app (app-later.js), fetched once: at the first page that needs it, or in
// the page's idle time after the start.
let later = null;
let laterLoading = null;
function loadLater() {
  laterLoading ??= import('./app-later.js').then((module) => (later = module));
  return laterLoading;
}

// The pages whose code comes with the rest of the app; their titles and icons are known from
// the start, for the navigation and the page's heading. Every records kind has a page: its
// list, or (the documents) a page of its own that takes the kind's title and icon.
const LATER_PAGES = [
  ...kinds.map((kind) => ({ key: kind.module, title: kind.title, icon: kind.icon })),
  { key: 'calculator', title: ['খরচ ক্যালকুলেটর', 'Cost Calculator'], icon: '∑' },
  { key: 'reports', title: ['রিপোর্ট', 'Reports'], icon: '≡' },
  { key: 'settings', title: ['সেটিংস', 'Settings'], icon: '⚙' },
  { key: 'ledger', title: ['গ্রাহকের সব তথ্য', 'Client ledger'] },
  { key: 'draft', title: ['দলিল লিখুন', 'Write deed'], icon: '✍' },
  { key: 'deedTemplates', title: ['দলিলের টেমপ্লেট', 'Deed templates'], icon: '📄' },
];

// Drawn before the rest of the app is in, a page is drawn once it is, if it is still the one
// asked for; the content area meanwhile says that it is coming.
function drawLater(key) {
  return (params) => {
    if (later) return later.drawPage(key, params);
    $('#content').innerHTML = `<div class="panel empty" aria-busy="true">${esc(t('লোড হচ্ছে…'))}</div>`;
    return loadLater().then(() => {
      if (state.current === key) render();
    });
  };
}

definePage(dashboard.key, dashboard);
for (const { key, title, icon } of LATER_PAGES) definePage(key, { title, icon, draw: drawLater(key) });
setNavigation([dashboard.key, ...kinds.map((k) => k.module), 'calculator', 'reports', 'settings']);

extendDashboard({ panels: reminderPanel, drawn: () => run(showPlace) });
defineActions('due panel', dueActions);
defineActions('data tools', dataActions);
defineActions('backup place', placeActions);
defineActions('dashboard page', dashboard.actions);

// Each save stores what the first page is drawn from ahead of the document; a dashboard
// drawn from a stored copy the records do not bear out is drawn again from them.
keepAhead(FIRST_PAGE_KEY, firstPageOf);
whenEarlyFiguresWrong(() => {
  if (state.current === 'dashboard') redrawIfShown();
});

// The first page may be drawn before the page has the document (from the figures the
// reader sent ahead): what the user asks of it meanwhile waits for the document.
const onceLoaded = (job) => () => documentLoaded().then(job);

// A button's action may belong to the rest of the app, not yet in: it is looked up once it is.
function onContentClick(e) {
  const button = e.target.closest('button');
  if (!button || !$('#content').contains(button)) return;
  const action = actionOf(button);
  if (action) run(onceLoaded(action));
  else if (!later) run(onceLoaded(() => loadLater().then(() => actionOf(button)?.())));
}

function onNavClick(e) {
  const button = e.target.closest('button[data-nav]');
  if (button) run(onceLoaded(() => goTo(button.dataset.nav)));
}

// The language switches (header and sign-in screen) name the other language in its own
// words and say in the current one what they do.
function showLanguage() {
  translateStatic();
  for (const button of [$('#langBtn'), $('#signinLangBtn')]) {
    button.textContent = state.lang === 'bn' ? 'EN' : 'বাংলা';
    button.setAttribute('lang', state.lang === 'bn' ? 'en' : 'bn');
    button.title = t('ভাষা বদলান');
  }
}

async function switchLanguage() {
  // The sign-in screen's switch can be pressed while the document still loads: the
  // choice is stored in it.
  await documentLoaded();
  state.lang = state.lang === 'bn' ? 'en' : 'bn';
  state.db.settings.language = state.lang;
  showLanguage();
  fillToday();
  redrawIfShown();
  await persist('ভাষা', 'settings', state.lang, '');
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
  $('#globalSearchBtn').addEventListener('click', () => run(onceLoaded(globalSearch)));
  $('#themeBtn').addEventListener('click', toggleTheme);
  $('#langBtn').addEventListener('click', () => run(switchLanguage));
  $('#signinLangBtn').addEventListener('click', () => run(switchLanguage));
  $('#backupBtn').addEventListener('click', () => run(backup));
  $('#logoutBtn').addEventListener('click', logout);
}

// The run key that opened this window must not linger in the address (history, copied
// links): the host has already turned it into a session cookie.
function dropRunKey() {
  const params = new URLSearchParams(location.search);
  if (!params.has('key')) return;
  params.delete('key');
  const query = params.toString();
  history.replaceState(history.state, '', location.pathname + (query ? '?' + query : '') + location.hash);
}

// In desktop mode the sign-in window's download button says which app is running (the
// host's platform is known once its meta reply is in) and downloads nothing; in browser
// mode the service worker keeps the app usable offline.
function fitPageToMode() {
  if (!api.isDesktop) {
    if ('serviceWorker' in navigator) navigator.serviceWorker.register('./service-worker.js').catch(() => {});
    return;
  }
  document.documentElement.classList.add('desktop-host');
  const link = document.getElementById('downloadAppBtn');
  if (link) {
    sayStatic(link.querySelector('small'), 'ডেস্কটপ অ্যাপ · এই পিসিতে ডেটা');
    link.removeAttribute('download');
    link.setAttribute('href', '#');
    link.addEventListener('click', (e) => e.preventDefault());
  }
}

function showInstalledBanner(platform) {
  const bold = document.querySelector('#downloadAppBtn b');
  if (bold) sayStatic(bold, platform === 'windows' ? 'উইন্ডোজ অ্যাপ · ইনস্টল করা' : 'ডেস্কটপ অ্যাপ · ইনস্টল করা');
}

// A text of the page's markup changed for good: kept as the element's Bengali text, so
// that a language switch words it again.
function sayStatic(el, bn) {
  el.dataset.t = bn;
  el.textContent = t(bn);
}

// Another tab of the app stored the document (browser mode): this page takes that copy
// rather than overwriting it with its own at the next save. A restore running here
// brings its own document.
async function reloadFromOtherTab() {
  if (editsAreHeld()) return;
  await savesSettled();
  state.db = await api.load();
  render();
  toast(t('অন্য একটি ট্যাবে ডেটা বদলানো হয়েছে; সেই ডেটা এখন দেখানো হচ্ছে'));
}

// The sign-in form takes input at once; the document comes in meanwhile. Signing in
// waits for what the first page needs: the document, or the figures the reader sends
// ahead of it.
async function start() {
  applyTheme();
  wireControls();
  const account = getAccount();
  // What the user typed before the page's code ran stays.
  if (account && !$('#loginMobile').value) $('#loginMobile').value = account.mobile || '';
  const loaded = loadDocument();
  await firstPageReady();
  fillToday();
  showLanguage();
  const session = getSession();
  if (session) enterApp(session.name);
  else drawAppAhead();
  await loaded;
  if (api.isDesktop) showInstalledBanner(state.meta && state.meta.platform);
  prepare(state.db).catch(showFailure);
  // The rest of the app once the page is idle; then drafting's lookups over the clients and
  // lands, made in the page's idle moments.
  nextIdlePeriod()
    .then(loadLater)
    .then((more) => makeAhead(more.DRAFT_LOOKUPS))
    .catch(showFailure);
  api.watchOtherTabs(() => run(reloadFromOtherTab));
}

// Tests and the console reach the bridge by this name.
window.zartoAPI = api;
dropRunKey();
fitPageToMode();

// A failure no handler caught (a page's own listener, say) is still shown.
window.addEventListener('unhandledrejection', (e) => showFailure(e.reason));

$('#content').addEventListener('click', onContentClick);
$('#nav').addEventListener('click', onNavClick);
start().catch((err) => {
  // The first page may already be shown from the figures sent ahead: without the
  // document there is nothing to work on, and the sign-in form says why.
  showSignIn();
  $('#loginMsg').textContent = t('ডেটা লোড করা যায়নি: {reason}', { reason: err && err.message ? err.message : String(err) });
  showFailure(err);
});
