// The deed templates page (from the settings): the office's own templates beside the
// starters, copied, renamed, edited, deleted, and exported or imported one at a time as a
// file so offices can share them. Placeholders are inserted from the catalogue's list; a
// template with a mistake is not saved, and its line is shown.
import { $ } from '../dom.js';
import { toast } from '../feedback.js';
import { tr } from '../i18n.js';
import { checkTemplate } from '../lib/deed-template.js';
import { esc, isRecord } from '../lib/text.js';
import { goTo, render } from '../navigation.js';
import { persist } from '../saving.js';
import { defs } from '../schema.js';
import { api, state, uid } from '../state.js';
import { CATALOG, PLACEHOLDERS } from '../draft/placeholders.js';
import { allTemplates } from './draft.js';

const FILE_KIND = 'deed-template';
let editing = null; // the id of the template open in the editor

function ownTemplates() {
  if (!Array.isArray(state.db.deedTemplates)) state.db.deedTemplates = [];
  return state.db.deedTemplates;
}

const findTemplate = (id) => allTemplates().find((t) => t.id === id);
const findOwn = (id) => ownTemplates().find((t) => t && t.id === id);

function draw() {
  const own = editing && findOwn(editing);
  if (own) return drawEditor(own);
  editing = null;
  const rows = allTemplates().map((t) => '<tr>' +
    `<td>${esc(t.name)}${t.starter ? ` <span class="badge warn">${esc(tr('শুরুর নমুনা — ব্যবহারের আগে প্রচলিত নিয়মের সাথে মিলিয়ে নিন', 'Starting point — check against the current rules before use'))}</span>` : ''}</td>` +
    `<td>${esc(t.deedType)}</td><td><div class="actions-cell">` +
    `<button class="small ghost" data-template-copy="${esc(t.id)}">${esc(tr('কপি', 'Copy'))}</button>` +
    (t.starter ? '' : `<button class="small ghost" data-template-rename="${esc(t.id)}">${esc(tr('নাম বদল', 'Rename'))}</button>` +
      `<button class="small" data-template-edit="${esc(t.id)}">${esc(tr('এডিট', 'Edit'))}</button>` +
      `<button class="small danger" data-template-delete="${esc(t.id)}">${esc(tr('মুছুন', 'Delete'))}</button>`) +
    `<button class="small ghost" data-template-export="${esc(t.id)}">${esc(tr('এক্সপোর্ট', 'Export'))}</button>` +
    '</div></td></tr>').join('');
  $('#content').innerHTML = '<div class="toolbar">' +
    `<button class="ghost" data-nav-settings>← ${esc(tr('সেটিংস', 'Settings'))}</button><div class="grow"></div>` +
    `<button data-template-import>${esc(tr('ফাইল থেকে ইমপোর্ট', 'Import from a file'))}</button></div>` +
    `<div class="table-wrap"><table class="table"><thead><tr><th>${esc(tr('টেমপ্লেট', 'Template'))}</th>` +
    `<th>${esc(tr('দলিলের ধরন', 'Deed type'))}</th><th>${esc(tr('অ্যাকশন', 'Actions'))}</th></tr></thead><tbody>${rows}</tbody></table></div>`;
}

function placeholderOptions() {
  const values = PLACEHOLDERS.values.map(([name, label]) => `<option value="{{${name}}}">${esc(label)}</option>`).join('');
  const lists = Object.entries(PLACEHOLDERS.lists).map(([list, [title, fields]]) =>
    `<optgroup label="${esc(title)}"><option value="{{#each ${list}}}\n{{/each}}">${esc(title)}: ${esc(tr('প্রত্যেকের জন্য ব্লক', 'a block for each'))}</option>` +
    fields.map(([name, label]) => `<option value="{{${name}}}">${esc(title)}: ${esc(label)}</option>`).join('') + '</optgroup>').join('');
  return `<optgroup label="${esc(tr('দলিল ও অফিস', 'Deed and office'))}">${values}</optgroup>${lists}`;
}

const deedTypes = () => defs.deeds.fields.find((f) => f.name === 'deedType').options;

function drawEditor(t) {
  const types = deedTypes().map((d) => `<option${d === t.deedType ? ' selected' : ''}>${esc(d)}</option>`).join('');
  $('#content').innerHTML = '<div class="panel template-editor">' +
    `<div class="form-grid"><label><span>${esc(tr('নাম', 'Name'))}</span><input id="templateName" value="${esc(t.name)}"></label>` +
    `<label><span>${esc(tr('দলিলের ধরন', 'Deed type'))}</span><select id="templateType">${types}</select></label>` +
    `<label class="full"><span>${esc(tr('ঘর বসান', 'Insert a placeholder'))}</span><span class="template-insert">` +
    `<select id="templatePlaceholder">${placeholderOptions()}</select>` +
    `<button type="button" class="ghost" data-template-insert>${esc(tr('বসান', 'Insert'))}</button>` +
    `<button type="button" class="ghost" data-template-insert-if>${esc(tr('থাকলে তবেই', 'Only when present'))}</button></span></label>` +
    `<label class="full"><span>${esc(tr('টেমপ্লেট', 'Template'))}</span><textarea id="templateBody" rows="24" spellcheck="false">${esc(t.body)}</textarea></label></div>` +
    '<div id="templateError" class="draft-error" role="alert"></div>' +
    `<div class="modal-actions"><button class="ghost" data-template-close>${esc(tr('বন্ধ', 'Close'))}</button>` +
    `<button data-template-save>${esc(tr('যাচাই ও সংরক্ষণ', 'Check and save'))}</button></div></div>`;
}

// Puts `text` at the cursor of the template box (wrapping the selection for "only when").
function insertAtCursor(wrapIf) {
  const box = $('#templateBody');
  const choice = $('#templatePlaceholder').value;
  const { selectionStart: start, selectionEnd: end, value } = box;
  let text = choice;
  if (wrapIf) {
    const name = /^\{\{#each (\w+)\}\}/.exec(choice)?.[1] || /^\{\{(\w+)\}\}$/.exec(choice)?.[1];
    text = `{{#if ${name}}}${value.slice(start, end) || choice}{{/if}}`;
  }
  box.value = value.slice(0, start) + text + value.slice(end);
  box.selectionStart = box.selectionEnd = start + text.length;
  box.focus();
}

async function saveTemplate() {
  const t = findOwn(editing);
  const body = $('#templateBody').value;
  try {
    checkTemplate(body, CATALOG);
  } catch (err) {
    $('#templateError').textContent = err.message;
    throw err;
  }
  const name = $('#templateName').value.trim();
  if (!name) throw new Error(tr('নাম লিখুন', 'Type a name'));
  Object.assign(t, { name, deedType: $('#templateType').value, body });
  await persist('সম্পাদনা', 'deedTemplates', name, t.id);
  $('#templateError').textContent = '';
  toast(tr('টেমপ্লেট সংরক্ষণ হয়েছে', 'Template saved'));
}

async function addOwn(from, name) {
  const t = { id: uid(), name, deedType: from.deedType, body: from.body };
  ownTemplates().unshift(t);
  await persist('নতুন', 'deedTemplates', name, t.id);
  return t;
}

async function copyTemplate(id) {
  const from = findTemplate(id);
  if (!from) return;
  const t = await addOwn(from, from.name.replace(/ \(শুরুর নমুনা\)$/, '') + tr(' (কপি)', ' (copy)'));
  editing = t.id;
  render();
}

async function renameTemplate(id) {
  const t = findOwn(id);
  const name = t && prompt(tr('নতুন নাম', 'New name'), t.name);
  if (!name || !name.trim()) return;
  t.name = name.trim();
  await persist('সম্পাদনা', 'deedTemplates', t.name, t.id);
  render();
}

async function deleteTemplate(id) {
  const t = findOwn(id);
  if (!t || !confirm(tr('এই টেমপ্লেট মুছবেন?', 'Delete this template?'))) return;
  state.db.deedTemplates = ownTemplates().filter((x) => x !== t);
  await persist('মুছুন', 'deedTemplates', t.name, t.id);
  render();
}

async function exportTemplate(id) {
  const t = findTemplate(id);
  const file = JSON.stringify({ kind: FILE_KIND, version: 1, name: t.name, deedType: t.deedType, body: t.body }, null, 2);
  await api.downloadFile(new Blob([file], { type: 'application/json' }), t.name.replace(/[\\/:*?"<>|]+/g, '-') + '.json');
}

// A shared template file: refused whole, with the reason, unless it is one valid template.
export function templateFromFile(text) {
  let parsed;
  try {
    parsed = JSON.parse(text);
  } catch (_) {
    throw new Error(tr('ফাইলটি টেমপ্লেট নয় (JSON পড়া যায়নি)', 'The file is not a template (unreadable JSON)'));
  }
  if (!isRecord(parsed) || parsed.kind !== FILE_KIND || !['name', 'deedType', 'body'].every((k) => typeof parsed[k] === 'string')) {
    throw new Error(tr('ফাইলটি দলিলের টেমপ্লেট নয়', 'The file is not a deed template'));
  }
  checkTemplate(parsed.body, CATALOG);
  return { name: parsed.name.trim() || tr('ইমপোর্ট করা টেমপ্লেট', 'Imported template'), deedType: parsed.deedType, body: parsed.body };
}

function chooseFile() {
  return new Promise((resolve) => {
    const input = document.createElement('input');
    input.type = 'file';
    input.accept = '.json,application/json';
    input.addEventListener('change', () => resolve(input.files[0] || null));
    input.addEventListener('cancel', () => resolve(null));
    input.click();
  });
}

async function importTemplate() {
  const file = await chooseFile();
  if (!file) return;
  const t = templateFromFile(await file.text());
  await addOwn(t, t.name);
  render();
  toast(tr('টেমপ্লেট ইমপোর্ট হয়েছে', 'Template imported'));
}

export const page = {
  key: 'deedTemplates',
  title: ['দলিলের টেমপ্লেট', 'Deed templates'],
  icon: '📄',
  draw,
  actions: {
    openDeedTemplates: () => {
      editing = null;
      goTo('deedTemplates');
    },
    navSettings: () => goTo('settings'),
    templateCopy: (d) => copyTemplate(d.templateCopy),
    templateRename: (d) => renameTemplate(d.templateRename),
    templateEdit: (d) => {
      editing = d.templateEdit;
      render();
    },
    templateDelete: (d) => deleteTemplate(d.templateDelete),
    templateExport: (d) => exportTemplate(d.templateExport),
    templateImport: importTemplate,
    templateInsert: () => insertAtCursor(false),
    templateInsertIf: () => insertAtCursor(true),
    templateSave: saveTemplate,
    templateClose: () => {
      editing = null;
      render();
    },
  },
};
