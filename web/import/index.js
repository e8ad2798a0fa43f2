// What the import adds to the record lists: the Excel export, the import and, right after
// an import, the button that takes it back.
import { toast } from '../feedback.js';
import { tr } from '../i18n.js';
import { esc } from '../lib/text.js';
import { render } from '../navigation.js';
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

export const importAddons = { listActions };

export const actions = {
  import: (d) => openImport(d.import),
  importUndo: (d) => undo(d.importUndo),
  exportXlsx: (d) => exportExcel(d.exportXlsx),
};
