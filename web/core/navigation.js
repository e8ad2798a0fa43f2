// Pages and moving between them: each page registers its key, title, icon and drawing
// function; the navigation lists the pages it is given in order, and the content area's
// buttons reach the actions registered for them.
import { $ } from '../ui/dom.js';
import { showFailure } from '../ui/feedback.js';
import { t, trPair } from './i18n.js';
import { esc } from './text.js';
import { state } from './state.js';

const pages = new Map(); // key -> { title: [bn, en], icon, draw(params) }
let navKeys = [];

export function definePage(key, { title, icon = '', draw }) {
  if (pages.has(key)) throw new Error(`page "${key}" is defined twice`);
  pages.set(key, { title, icon, draw });
}

// The pages the navigation offers, in order; the others are reached from within pages.
export function setNavigation(keys) {
  navKeys = keys;
}

// A page's title in the page's language; an unknown key is shown as it is.
export function pageTitle(key) {
  const p = pages.get(key);
  return p ? trPair(p.title) : key;
}

// An unknown key shows the dashboard.
function pageFor(key) {
  return pages.get(key) || pages.get('dashboard');
}

function drawNav() {
  $('#nav').innerHTML = navKeys
    .map((key) => `<button class="navbtn${key === state.current ? ' active' : ''}" data-nav="${esc(key)}"` +
      `${key === state.current ? ' aria-current="page"' : ''}>` +
      `<span class="ico" aria-hidden="true">${esc(pages.get(key).icon)}</span><span>${esc(pageTitle(key))}</span></button>`)
    .join('');
}

// A page that cannot be drawn (a document too odd for it) says so instead of leaving
// the content area blank. A page drawn again gets the parameters it was opened with. A
// page whose code is still coming draws later: its draw returns a promise, and so does
// render, settled once the page is drawn.
export function render() {
  drawNav();
  $('#pageTitle').textContent = pageTitle(state.current);
  try {
    return pageFor(state.current).draw(state.params)?.catch(notDrawn);
  } catch (err) {
    notDrawn(err);
  }
}

function notDrawn(err) {
  $('#content').innerHTML = `<div class="panel empty">${esc(t('এই পাতাটি দেখানো যায়নি'))}</div>`;
  showFailure(err);
}

// Opens the page `key`; `params` reach its draw (which client's ledger, say), so that one
// feature opens another's page without importing it. A page change moves focus to the new
// page's heading, so keyboard and screen reader users start at its top rather than
// wherever the old page left them. Like render, it returns a promise while the page's code
// is still coming.
export function goTo(key, params = {}) {
  state.current = key;
  state.params = params;
  const drawn = render();
  $('#pageTitle').focus();
  return drawn;
}

// The content area's buttons name their action in a data attribute (data-edit="clients" is
// the edit action), so pages drawn again need no listeners of their own. An action name
// belongs to one owner: a second registration is refused at start rather than shadowed.
const actions = new Map(); // data attribute name -> handler(dataset)

export function defineActions(owner, table) {
  for (const [name, handler] of Object.entries(table)) {
    if (actions.has(name)) throw new Error(`action "${name}" of ${owner} is already defined by ${actions.get(name).owner}`);
    actions.set(name, { owner, handler });
  }
}

// The handler of a button's action, or null when it names none.
export function actionOf(button) {
  const d = button.dataset;
  for (const [name, { handler }] of actions) {
    if (d[name] !== undefined) return () => handler(d);
  }
  return null;
}
