// The drafting page of one deed: the template, the parties, witnesses and land picked from
// the records, and the draft itself, edited freely, saved with its earlier versions beside
// the document, and printed on deed paper.
import { $ } from '../../ui/dom.js';
import { run, toast } from '../../ui/feedback.js';
import { dateLocale, digits, shown, t } from '../../core/i18n.js';
import { mistakeText } from './texts-en.js';
import { fillTemplate } from './deed-template.js';
import { esc, sameId, sameText, searchKey } from '../../core/text.js';
import { goTo, render } from '../../core/navigation.js';
import { openDialog, closeButton } from '../../ui/modal.js';
import { mobileKey } from '../../core/client-links.js';
import { persist } from '../../core/saving.js';
import { recordLabel } from '../../core/schema.js';
import { idLookup } from '../../core/record-index.js';
import { api, nowIso, recordsOf, state } from '../../core/state.js';
import { CATALOG, deedFieldsOf, factsOf, firstPicks, namedOnly } from './facts.js';
import { blanksAllow } from './blanks.js';
import { applyPrintSettings, deedLanguageOf, pageFooter, printPanel, savePrintSettings } from './print.js';
import { storedDraft } from './stored.js';
import { wordFileOf } from './word.js';
import { signersOf, STARTERS } from './starters.js';

export const KEEP_VERSIONS = 20;
const SEARCH_LIMIT = 8;

// The deed whose draft is open, the draft as last loaded, drawn or saved, and the editor
// typed in since (see writtenHtml).
const open = { deedId: null, draft: null, loading: null, typedIn: null };

// One deed is found by a pass over the list: an index of the deeds would be made again
// after every opening, which keeps the deed's fields in step with its picks.
const deed = () => recordsOf('deeds').find((d) => sameId(d.id, open.deedId));

// The office's own templates (in the document) and the starters.
export function allTemplates() {
  const own = Array.isArray(state.db.deedTemplates) ? state.db.deedTemplates.filter((tpl) => tpl && typeof tpl.body === 'string') : [];
  return [...own, ...STARTERS];
}

// A starter is named by its deed type in the page's language; the office's own by their name.
export const templateName = (tpl) => (tpl.starter ? `${shown(tpl.deedType)} (${t('শুরুর নমুনা')})` : tpl.name);

function templateFor(deedType) {
  const list = allTemplates();
  return list.find((tpl) => sameText(tpl.deedType, deedType)) || list.find((tpl) => tpl.id === 'starter-other');
}

const currentTemplate = () => allTemplates().find((tpl) => tpl.id === open.draft.templateId) || templateFor(deed().deedType);

// The template filled from the records; a template mistake is shown and nothing changes.
function assemble() {
  try {
    const html = fillTemplate(currentTemplate().body, factsOf(deed(), open.draft.picks), CATALOG);
    $('#draftError').textContent = '';
    return html;
  } catch (err) {
    $('#draftError').textContent = t('টেমপ্লেটে ভুল — ') + mistakeText(err);
    return null;
  }
}

const editor = () => $('#deedDraft');
// The editor's own writing of `html` (entities and spacing as the browser keeps them), so
// that "edited since assembly" compares like with like.
function place(html) {
  editor().innerHTML = html;
  applyPrintSettings(footer()); // the print's rules follow the draft's tables
  return editor().innerHTML;
}

const edited = () => editor().innerHTML !== open.draft.assembledHtml;

// Opens the drafting page of a deed.
export function openDraft(deedId) {
  open.deedId = String(deedId);
  open.draft = null;
  open.typedIn = null;
  goTo(page.key);
}

// Unsaved writing outlives a redraw of the page (a pick, the language switch, a visit to
// another page). It is read from the editor when that happens, not at each keystroke:
// writing out a long draft's markup at every key would hold up the typing. The editor
// typed in keeps its text after the page has let it go.
function writtenHtml() {
  if (open.typedIn) {
    open.draft.html = open.typedIn.innerHTML;
    open.typedIn = null;
  }
  return open.draft.html;
}

function draw() {
  const d = open.deedId === null ? undefined : deed();
  if (!d) {
    $('#content').innerHTML = `<div class="panel empty">${esc(t('কোনো দলিল বাছাই করা নেই'))}</div>`;
    return;
  }
  if (!open.draft) {
    $('#content').innerHTML = `<div class="panel empty">${esc(t('খসড়া খোলা হচ্ছে…'))}</div>`;
    const deedId = open.deedId;
    run(async () => {
      let stored;
      try {
        stored = await api.loadDraft(deedId);
      } catch (err) {
        // The page says why instead of waiting on; nothing is made in place of the draft
        // that could not be read, so no save can replace it.
        if (open.deedId === deedId && state.current === page.key) {
          $('#content').innerHTML = `<div class="panel empty" role="alert">${esc(t('খসড়া খোলা যায়নি: {reason}', { reason: err.message || String(err) }))}</div>`;
        }
        return;
      }
      if (open.deedId !== deedId || state.current !== page.key) return;
      const fresh = !stored || typeof stored !== 'object';
      open.draft = fresh ? { templateId: templateFor(d.deedType).id, picks: firstPicks(d), html: '', assembledHtml: '', savedHtml: '', versions: [] }
        : storedDraft(stored);
      draw();
      if (fresh) await firstAssembly();
    });
    return;
  }
  $('#content').innerHTML = pageHtml(d);
  editor().innerHTML = writtenHtml();
  applyPrintSettings(footer());
  wirePage();
}

// The foot of the draft's pages: the signature line of the template's deed type for each
// executant (both sides, where the type has both sign), in the language the draft is written in.
function footer() {
  const { deedType } = currentTemplate();
  const { bothSides } = signersOf(deedType);
  const { sellers, buyers } = open.draft.picks;
  const executants = Math.max(1, sellers.length) + (bothSides ? Math.max(1, buyers.length) : 0);
  return pageFooter({ deedType, executants, lang: deedLanguageOf(editor().textContent) });
}

// The browser's own print command (Ctrl+P) prints the draft as it stands too.
if (typeof addEventListener === 'function') {
  addEventListener('beforeprint', () => {
    if (state.current === page.key && open.draft && editor()) applyPrintSettings(footer());
  });
}

async function printDraft() {
  if (!(await blanksAllow(editor(), t('প্রিন্ট')))) return;
  applyPrintSettings(footer());
  window.print();
}

async function exportWord() {
  if (!(await blanksAllow(editor(), t('Word ফাইল')))) return;
  const d = deed();
  const name = 'দলিল-' + String(d.deedNo || d.id).replace(/[\\/:*?"<>|]+/g, '-') + '.docx';
  await api.downloadFile(await wordFileOf(editor(), footer()), name);
}

async function firstAssembly() {
  const html = assemble();
  if (html === null) return;
  open.draft.html = open.draft.assembledHtml = place(html);
  // The writer sees the draft first; saving the deed's fields in step with it (a pass over
  // the document) follows.
  const [d, picks] = [deed(), open.draft.picks];
  await drawn();
  await keepDeedInStep(d, picks);
}

// Resolves once the page has drawn what was just put in it (soon anyway in a hidden tab,
// which draws nothing).
const drawn = () => new Promise((resolve) => {
  requestAnimationFrame(() => setTimeout(resolve, 0));
  setTimeout(resolve, 250);
});

function pageHtml(d) {
  const templates = allTemplates()
    .map((tpl) => `<option value="${esc(tpl.id)}"${tpl.id === open.draft.templateId ? ' selected' : ''}>${esc(templateName(tpl))}</option>`).join('');
  return '<div class="toolbar draft-tools">' +
    `<button class="ghost" data-draft-back>← ${esc(t('দলিলসমূহ'))}</button>` +
    `<b class="grow">${esc(recordLabel(d))} · ${esc(shown(d.deedType))}</b>` +
    `<label class="draft-template"><span>${esc(t('টেমপ্লেট'))}</span><select id="draftTemplate">${templates}</select></label>` +
    `<button class="ghost" data-draft-assemble>${esc(t('আবার সাজান'))}</button>` +
    `<button data-draft-save>${esc(t('খসড়া সংরক্ষণ'))}</button>` +
    `<button class="ghost" data-draft-print>${esc(t('প্রিন্ট'))}</button>` +
    `<button class="ghost" data-draft-word>${esc(t('Word ফাইল'))}</button>` +
    '</div>' +
    `<p class="muted draft-tools draft-note">${esc(t('শুরুর নমুনা টেমপ্লেটগুলো কেবল শুরুর জন্য: ব্যবহারের আগে প্রচলিত নিয়ম ও ফর্মের সাথে মিলিয়ে নিন।'))}</p>` +
    '<div id="draftError" class="draft-error draft-tools" role="alert"></div>' +
    '<div class="draft-layout"><div class="draft-side draft-tools">' +
    pickPanel('sellers', t('দাতা')) + pickPanel('buyers', t('গ্রহীতা')) +
    pickPanel('witnesses', t('সাক্ষী')) + pickPanel('identifiers', t('সনাক্তকারী')) + pickPanel('parcels', t('জমি')) +
    versionsPanel() + printPanel() +
    '</div><div class="draft-paper"><div id="deedDraft" contenteditable="true" spellcheck="false" role="textbox" ' +
    // The deed is written in Bengali whatever the page's language.
    `aria-multiline="true" aria-label="${esc(t('দলিলের খসড়া'))}" lang="bn"></div></div></div>`;
}

// ---- picks --------------------------------------------------------------------------

function pickedRows(list) {
  const picks = open.draft.picks[list];
  const landOf = idLookup('lands');
  const clientOf = idLookup('clients');
  return picks.map((p, i) => {
    let label;
    let extra = '';
    if (list === 'parcels') {
      const land = landOf(p.landId);
      label = land ? `${land.mouza} · ${t('খতিয়ান')} ${land.khatianNo} · ${t('দাগ')} ${land.dagNo} · ${digits(land.areaDecimal)} ${t('শতাংশ')}` : '?';
      extra = `<label class="pick-area"><span>${esc(t('হস্তান্তর (শতাংশ)'))}</span>` +
        `<input type="text" inputmode="decimal" data-area-index="${i}" value="${esc(p.area)}"></label>`;
    } else if (PEOPLE.has(list) && !p.clientId) {
      label = [p.name, p.father && t('পিতা') + ': ' + p.father, p.address].filter((v) => typeof v === 'string' && v).join(', ');
    } else if (namedOnly(p)) {
      label = `${p.name} · ${t('গ্রাহক তালিকায় নেই')}`;
    } else {
      const c = clientOf(PEOPLE.has(list) ? p.clientId : p);
      label = c ? `${c.name} · ${c.mobile || ''}` : '?';
    }
    return `<li><span>${esc(label)}</span>${extra}<button class="small ghost" data-draft-unpick="${list}" data-index="${i}" ` +
      `aria-label="${esc(t('বাদ দিন'))}">✕</button></li>`;
  }).join('');
}

// The lists of people who are not parties (picked as clients or typed in with their father
// and address): any number of witnesses, and the identifier.
const PEOPLE = new Set(['witnesses', 'identifiers']);

function pickPanel(list, title) {
  const typed = PEOPLE.has(list)
    ? `<div class="pick-typed"><input data-typed-name="${list}" aria-label="${esc(t('নাম'))}" placeholder="${esc(t('অথবা নাম লিখুন'))}">` +
      `<input data-typed-father="${list}" aria-label="${esc(t('পিতা'))}" placeholder="${esc(t('পিতা'))}">` +
      `<input data-typed-address="${list}" aria-label="${esc(t('ঠিকানা'))}" placeholder="${esc(t('ঠিকানা'))}">` +
      `<button class="small" data-draft-person="${list}">${esc(t('যোগ'))}</button></div>`
    : '';
  const hint = list === 'parcels' ? t('মৌজা, খতিয়ান, দাগ বা মালিক দিয়ে খুঁজুন')
    : t('নাম, মোবাইল বা এনআইডি দিয়ে খুঁজুন');
  return `<div class="panel pick-panel" data-pick-list="${list}"><h3>${esc(title)}</h3>` +
    `<ul class="pick-list" id="picked-${list}">${pickedRows(list)}</ul>` +
    `<input class="pick-search" data-pick-search="${list}" placeholder="${esc(hint)}" autocomplete="off">` +
    `<div class="pick-results" id="results-${list}"></div>${typed}</div>`;
}

function matches(list, query) {
  const q = searchKey(query.trim());
  if (!q) return [];
  if (list === 'parcels') {
    return recordsOf('lands').filter((l) => [l.owner, l.mouza, l.khatianNo, l.dagNo].some((v) => searchKey(v).includes(q)));
  }
  const mobile = mobileKey(query);
  return recordsOf('clients').filter((c) => searchKey(c.name).includes(q) || searchKey(c.nid).includes(q) ||
    (mobile.length >= 4 && mobileKey(c.mobile).includes(mobile)));
}

function showResults(list, query) {
  const found = matches(list, query).slice(0, SEARCH_LIMIT);
  $('#results-' + list).innerHTML = found.map((r) => {
    const label = list === 'parcels' ? `${r.mouza} · ${r.khatianNo} · ${r.dagNo} · ${r.owner}` : `${r.name} · ${r.mobile || ''}`;
    return `<button class="small ghost" data-draft-pick="${list}" data-id="${esc(r.id)}">${esc(label)}</button>`;
  }).join('');
}

function pick(list, id) {
  const picks = open.draft.picks[list];
  if (list === 'parcels') {
    if (picks.some((p) => sameId(p.landId, id))) return;
    const land = idLookup('lands')(id);
    picks.push({ landId: land.id, area: String(land.areaDecimal ?? '') });
  } else if (PEOPLE.has(list)) {
    picks.push({ clientId: id });
  } else if (!picks.some((p) => sameId(p, id))) {
    picks.push(id);
  }
  return picksChanged();
}

function addTypedPerson(list) {
  const typed = (part) => document.querySelector(`[data-typed-${part}="${list}"]`).value.trim();
  const name = typed('name');
  if (!name) throw new Error(t('নাম লিখুন'));
  open.draft.picks[list].push({ name, father: typed('father'), address: typed('address') });
  return picksChanged();
}

function unpick(list, index) {
  open.draft.picks[list].splice(Number(index), 1);
  return picksChanged();
}

// The deed record follows the picks; the draft follows them too while the writer has
// not edited it, and otherwise waits for "assemble again" (which keeps the edit).
async function picksChanged() {
  const html = edited() ? null : assemble();
  if (html !== null) open.draft.assembledHtml = place(html);
  open.draft.html = editor().innerHTML;
  draw();
  if (html === null && !$('#draftError').textContent) {
    $('#draftError').textContent = t('তথ্য বদলেছে: খসড়ায় আনতে "আবার সাজান" চাপুন (আপনার সম্পাদনা আগের সংস্করণে থাকবে)।');
  }
  await keepDeedInStep();
}

async function keepDeedInStep(d = deed(), picks = open.draft.picks) {
  const fields = deedFieldsOf(picks);
  const changed = Object.keys(fields).filter((k) => String(d[k] ?? '') !== fields[k]);
  if (!changed.length) return;
  Object.assign(d, fields, { updatedAt: nowIso() });
  await persist('সম্পাদনা', 'deeds', recordLabel(d), d.id);
}

// ---- saving and versions -----------------------------------------------------------

const withVersion = (versions, html, at) => (html ? [{ at, html }, ...versions] : versions).slice(0, KEEP_VERSIONS);

// Stores the draft as `html`; the text it replaces becomes the newest earlier version, with
// the time that text was saved (unknown where the stored draft had no readable time).
async function storeDraft(html, replaced = open.draft.savedHtml, replacedAt = open.draft.savedAt) {
  const next = { ...open.draft, html, savedHtml: html, savedAt: nowIso() };
  if (replaced && replaced !== html) next.versions = withVersion(open.draft.versions, replaced, replacedAt);
  next.templateId = $('#draftTemplate').value;
  await api.saveDraft(open.deedId, next);
  open.draft = next;
  open.typedIn = null;
}

// Saving leaves the page as it stands (the writer's place in a long draft, the editor's
// text) and shows the earlier versions anew.
async function saveDraft() {
  await storeDraft(editor().innerHTML);
  showVersions();
  toast(t('খসড়া সংরক্ষণ হয়েছে'));
}

// Assembling again replaces the text; the text it replaces, edited or not, is kept as a
// version first, so no edit is ever lost to it.
async function assembleAgain() {
  open.draft.templateId = $('#draftTemplate').value;
  const html = assemble();
  if (html === null) return;
  const current = editor().innerHTML;
  const placed = place(html);
  open.draft.assembledHtml = placed;
  applyPrintSettings(footer());
  await storeDraft(placed, current, nowIso());
  showVersions();
  toast(t('নতুন করে সাজানো হয়েছে; আগের লেখা সংস্করণে আছে'));
}

async function putBack(index) {
  const version = open.draft.versions[Number(index)];
  if (!version) return;
  await storeDraft(version.html, editor().innerHTML, nowIso());
  draw();
  toast(t('আগের সংস্করণ ফিরিয়ে আনা হয়েছে'));
}

function versionsPanel() {
  const fmt = new Intl.DateTimeFormat(dateLocale(), { dateStyle: 'medium', timeStyle: 'short' });
  // A version's time as stored (see storedDraft): a time, or none known.
  const when = (at) => (at ? fmt.format(new Date(at)) : t('সময় অজানা'));
  const rows = open.draft.versions.map((v, i) => `<li><span>${esc(when(v.at))}</span>` +
    `<button class="small ghost" data-draft-show="${i}">${esc(t('দেখুন'))}</button>` +
    `<button class="small" data-draft-putback="${i}">${esc(t('ফিরিয়ে আনুন'))}</button></li>`).join('');
  return `<div class="panel" id="draftVersions"><h3>${esc(t('আগের সংস্করণসমূহ'))}</h3>` +
    (rows ? `<ul class="pick-list versions">${rows}</ul>` : `<p class="muted">${esc(t('এখনো নেই'))}</p>`) + '</div>';
}

const showVersions = () => {
  $('#draftVersions').outerHTML = versionsPanel();
};

function showVersion(index) {
  const version = open.draft.versions[Number(index)];
  if (!version) return;
  const modal = openDialog('modal-card wide', `<div class="modal-head"><h3>${esc(t('আগের সংস্করণ'))}</h3>${closeButton()}</div>` +
    `<div class="draft-version" lang="bn"></div><div class="modal-actions"><button data-put-back>${esc(t('ফিরিয়ে আনুন'))}</button></div>`);
  modal.querySelector('.draft-version').innerHTML = version.html;
  modal.querySelector('[data-close]').addEventListener('click', () => modal.remove());
  modal.querySelector('[data-put-back]').addEventListener('click', () => {
    modal.remove();
    run(() => putBack(index));
  });
}

function wirePage() {
  editor().addEventListener('input', (e) => {
    open.typedIn = e.currentTarget;
  });
  for (const input of document.querySelectorAll('[data-pick-search]')) {
    input.addEventListener('input', () => run(() => showResults(input.dataset.pickSearch, input.value)));
  }
  for (const input of document.querySelectorAll('[data-area-index]')) {
    input.addEventListener('change', () => run(() => {
      open.draft.picks.parcels[Number(input.dataset.areaIndex)].area = input.value.trim();
      return picksChanged();
    }));
  }
}

// A deed removed (after its confirmation) takes its draft with it.
export function removeDraftOf(kind, record) {
  if (kind === 'deeds') run(() => api.deleteDraft(record.id));
}

export const page = {
  key: 'draft',
  draw,
  actions: {
    writeDeed: (d) => openDraft(d.writeDeed),
    draftBack: () => goTo('deeds'),
    draftAssemble: assembleAgain,
    draftSave: saveDraft,
    draftPrint: printDraft,
    draftWord: exportWord,
    draftPrintSave: async () => {
      await savePrintSettings();
      render();
    },
    draftPick: (d) => pick(d.draftPick, d.id),
    draftUnpick: (d) => unpick(d.draftUnpick, d.index),
    draftPerson: (d) => addTypedPerson(d.draftPerson),
    draftShow: (d) => showVersion(d.draftShow),
    draftPutback: (d) => putBack(d.draftPutback),
  },
};

// What the drafting page adds to the deeds' rows and detail views.
export const draftAddons = {
  rowActions: (kind, r) => (kind === 'deeds' ? `<button class="small ghost" data-write-deed="${esc(r.id)}">${esc(t('দলিল লিখুন'))}</button>` : ''),
  viewActions: (kind) =>
    kind === 'deeds' ? `<button class="ghost" data-view-write-deed>${esc(t('দলিল লিখুন'))}</button>` : '',
  wireView: (modal, kind, r) => {
    const button = modal.querySelector('[data-view-write-deed]');
    if (button) button.addEventListener('click', () => {
      modal.remove();
      openDraft(r.id);
    });
  },
  deleted: removeDraftOf,
};
