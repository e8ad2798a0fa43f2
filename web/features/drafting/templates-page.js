// The deed templates page (from the settings): the office's own templates beside the
// starters, copied, renamed, edited, deleted, and exported or imported one at a time as a
// file so offices can share them. Placeholders are inserted from the catalogue's list; a
// template with a mistake is not saved, and its line is shown.
import { $ } from '../../ui/dom.js';
import { toast } from '../../ui/feedback.js';
import { shown, t } from '../../core/i18n.js';
import { mistakeText } from './texts-en.js';
import { checkTemplate } from './deed-template.js';
import { esc, isRecord } from '../../core/text.js';
import { goTo, render } from '../../core/navigation.js';
import { persist } from '../../core/saving.js';
import { defs } from '../../core/schema.js';
import { api, state, uid } from '../../core/state.js';
import { CATALOG, PLACEHOLDERS } from './placeholders.js';
import { AFFIDAVIT_TYPE } from './starters.js';
import { allTemplates, templateName } from './draft-page.js';

const FILE_KIND = 'deed-template';
let editing = null; // the id of the template open in the editor

function ownTemplates() {
  if (!Array.isArray(state.db.deedTemplates)) state.db.deedTemplates = [];
  return state.db.deedTemplates;
}

const findTemplate = (id) => allTemplates().find((tpl) => tpl.id === id);
const findOwn = (id) => ownTemplates().find((tpl) => tpl && tpl.id === id);

function draw() {
  const own = editing && findOwn(editing);
  if (own) return drawEditor(own);
  editing = null;
  const rows = allTemplates().map((tpl) => '<tr>' +
    `<td>${esc(templateName(tpl))}${tpl.starter ? ` <span class="badge warn">${esc(t('শুরুর নমুনা — ব্যবহারের আগে প্রচলিত নিয়মের সাথে মিলিয়ে নিন'))}</span>` : ''}</td>` +
    `<td>${esc(shown(tpl.deedType))}</td><td><div class="actions-cell">` +
    `<button class="small ghost" data-template-copy="${esc(tpl.id)}">${esc(t('কপি'))}</button>` +
    (tpl.starter ? '' : `<button class="small ghost" data-template-rename="${esc(tpl.id)}">${esc(t('নাম বদল'))}</button>` +
      `<button class="small" data-template-edit="${esc(tpl.id)}">${esc(t('এডিট'))}</button>` +
      `<button class="small danger" data-template-delete="${esc(tpl.id)}">${esc(t('মুছুন'))}</button>`) +
    `<button class="small ghost" data-template-export="${esc(tpl.id)}">${esc(t('এক্সপোর্ট'))}</button>` +
    '</div></td></tr>').join('');
  $('#content').innerHTML = '<div class="toolbar">' +
    `<button class="ghost" data-nav-settings>← ${esc(t('সেটিংস'))}</button><div class="grow"></div>` +
    `<button data-template-import>${esc(t('ফাইল থেকে ইমপোর্ট'))}</button></div>` +
    `<div class="table-wrap"><table class="table"><thead><tr><th>${esc(t('টেমপ্লেট'))}</th>` +
    `<th>${esc(t('দলিলের ধরন'))}</th><th>${esc(t('অ্যাকশন'))}</th></tr></thead><tbody>${rows}</tbody></table></div>`;
}

function placeholderOptions() {
  const values = PLACEHOLDERS.values.map(([name, label]) => `<option value="{{${name}}}">${esc(t(label))}</option>`).join('');
  const lists = Object.entries(PLACEHOLDERS.lists).map(([list, [title, fields]]) =>
    `<optgroup label="${esc(t(title))}"><option value="{{#each ${list}}}\n{{/each}}">${esc(t(title))}: ${esc(t('প্রত্যেকের জন্য ব্লক'))}</option>` +
    fields.map(([name, label]) => `<option value="{{${name}}}">${esc(t(title))}: ${esc(t(label))}</option>`).join('') + '</optgroup>').join('');
  return `<optgroup label="${esc(t('দলিল ও অফিস'))}">${values}</optgroup>${lists}`;
}

// A template is for a deed type, or is the affidavit that goes with a sale deed.
const deedTypes = () => [...defs.deeds.fields.find((f) => f.name === 'deedType').options, AFFIDAVIT_TYPE];

function drawEditor(tpl) {
  const types = deedTypes()
    .map((d) => `<option value="${esc(d)}"${d === tpl.deedType ? ' selected' : ''}>${esc(shown(d))}</option>`).join('');
  $('#content').innerHTML = '<div class="panel template-editor">' +
    `<div class="form-grid"><label><span>${esc(t('নাম'))}</span><input id="templateName" value="${esc(tpl.name)}"></label>` +
    `<label><span>${esc(t('দলিলের ধরন'))}</span><select id="templateType">${types}</select></label>` +
    `<label class="full"><span>${esc(t('ঘর বসান'))}</span><span class="template-insert">` +
    `<select id="templatePlaceholder">${placeholderOptions()}</select>` +
    `<button type="button" class="ghost" data-template-insert>${esc(t('বসান'))}</button>` +
    `<button type="button" class="ghost" data-template-insert-if>${esc(t('থাকলে তবেই'))}</button></span></label>` +
    `<label class="full"><span>${esc(t('টেমপ্লেট'))}</span><textarea id="templateBody" rows="24" spellcheck="false">${esc(tpl.body)}</textarea></label></div>` +
    '<div id="templateError" class="draft-error" role="alert"></div>' +
    `<div class="modal-actions"><button class="ghost" data-template-close>${esc(t('বন্ধ'))}</button>` +
    `<button data-template-save>${esc(t('যাচাই ও সংরক্ষণ'))}</button></div></div>`;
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
  const tpl = findOwn(editing);
  const body = $('#templateBody').value;
  try {
    checkTemplate(body, CATALOG);
  } catch (err) {
    $('#templateError').textContent = mistakeText(err);
    throw new Error(mistakeText(err), { cause: err });
  }
  const name = $('#templateName').value.trim();
  if (!name) throw new Error(t('টেমপ্লেটের নাম লিখুন'));
  Object.assign(tpl, { name, deedType: $('#templateType').value, body });
  await persist('সম্পাদনা', 'deedTemplates', name, tpl.id);
  $('#templateError').textContent = '';
  toast(t('টেমপ্লেট সংরক্ষণ হয়েছে'));
}

async function addOwn(from, name) {
  const tpl = { id: uid(), name, deedType: from.deedType, body: from.body };
  ownTemplates().unshift(tpl);
  await persist('নতুন', 'deedTemplates', name, tpl.id);
  return tpl;
}

async function copyTemplate(id) {
  const from = findTemplate(id);
  if (!from) return;
  const tpl = await addOwn(from, (from.starter ? from.deedType : from.name) + t(' (কপি)'));
  editing = tpl.id;
  render();
}

async function renameTemplate(id) {
  const tpl = findOwn(id);
  const name = tpl && prompt(t('নতুন নাম'), tpl.name);
  if (!name || !name.trim()) return;
  tpl.name = name.trim();
  await persist('সম্পাদনা', 'deedTemplates', tpl.name, tpl.id);
  render();
}

async function deleteTemplate(id) {
  const tpl = findOwn(id);
  if (!tpl || !confirm(t('এই টেমপ্লেট মুছবেন?'))) return;
  state.db.deedTemplates = ownTemplates().filter((x) => x !== tpl);
  await persist('মুছুন', 'deedTemplates', tpl.name, tpl.id);
  render();
}

async function exportTemplate(id) {
  const tpl = findTemplate(id);
  const file = JSON.stringify({ kind: FILE_KIND, version: 1, name: tpl.name, deedType: tpl.deedType, body: tpl.body }, null, 2);
  await api.downloadFile(new Blob([file], { type: 'application/json' }), tpl.name.replace(/[\\/:*?"<>|]+/g, '-') + '.json');
}

// A shared template file: refused whole, with the reason, unless it is one valid template.
export function templateFromFile(text) {
  let parsed;
  try {
    parsed = JSON.parse(text);
  } catch (err) {
    throw new Error(t('ফাইলটি টেমপ্লেট নয় (JSON পড়া যায়নি)'), { cause: err });
  }
  if (!isRecord(parsed) || parsed.kind !== FILE_KIND || !['name', 'deedType', 'body'].every((k) => typeof parsed[k] === 'string')) {
    throw new Error(t('ফাইলটি দলিলের টেমপ্লেট নয়'));
  }
  try {
    checkTemplate(parsed.body, CATALOG);
  } catch (err) {
    throw new Error(mistakeText(err), { cause: err });
  }
  return { name: parsed.name.trim() || t('ইমপোর্ট করা টেমপ্লেট'), deedType: parsed.deedType, body: parsed.body };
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
  const tpl = templateFromFile(await file.text());
  await addOwn(tpl, tpl.name);
  render();
  toast(t('টেমপ্লেট ইমপোর্ট হয়েছে'));
}

export const page = {
  key: 'deedTemplates',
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
