// What the import adds to the record lists: the Excel export, the import and, right after
// an import, the button that takes it back; and the settings page's import, which asks
// for the list first and then shows it.
import { toast } from '../feedback.js';
import { tr } from '../i18n.js';
import { esc } from '../lib/text.js';
import { goTo, render } from '../navigation.js';
import { defs } from '../schema.js';
import { openImport } from './dialog.js';
import { exportExcel } from './export-xlsx.js';
import { canUndo, undoImport } from './undo.js';

function listActions(name) {
  const undo = canUndo(name) ?
    `<button class="ghost" data-import-undo="${esc(name)}">${esc(tr('ফিরিয়ে নিন', 'Undo import'))}</button>` : '';
  return `<button class="ghost" data-export-xlsx="${esc(name)}">${esc(tr('Excel এক্সপোর্ট', 'Excel export'))}</button>` +
    `<button class="ghost" data-import="${esc(name)}">${esc(tr('ইমপোর্ট', 'Import'))}</button>${undo}`;
}

async function undo(name) {
  try {
    if (await undoImport(name)) toast(tr('ইমপোর্ট ফিরিয়ে নেওয়া হয়েছে', 'The import has been undone'));
  } finally {
    render();
  }
}

function chooseList() {
  const modal = document.createElement('div');
  modal.className = 'modal';
  modal.innerHTML = '<div class="modal-card import-dialog" role="dialog" aria-modal="true">' +
    `<div class="modal-head"><h3>${esc(tr('ইমপোর্ট', 'Import'))}</h3>` +
    `<button data-close aria-label="${esc(tr('বন্ধ করুন', 'Close'))}">✕</button></div>` +
    `<label class="import-file"><span>${esc(tr('কোন তালিকায়?', 'Into which list?'))}</span><select>` +
    Object.values(defs).map((d) => `<option value="${esc(d.module)}">${esc(tr(d.title[0], d.title[1]))}</option>`).join('') +
    `</select></label><div class="modal-actions"><button class="ghost" data-close>${esc(tr('বাতিল', 'Cancel'))}</button>` +
    `<button data-next>${esc(tr('পরবর্তী', 'Next'))}</button></div></div>`;
  document.body.appendChild(modal);
  modal.querySelectorAll('[data-close]').forEach((b) => b.addEventListener('click', () => modal.remove()));
  modal.querySelector('[data-next]').addEventListener('click', () => {
    const module = modal.querySelector('select').value;
    modal.remove();
    openImport(module, () => goTo(module));
  });
}

export const importAddons = { listActions };

export const actions = {
  import: (d) => openImport(d.import),
  importPick: () => chooseList(),
  importUndo: (d) => undo(d.importUndo),
  exportXlsx: (d) => exportExcel(d.exportXlsx),
};
