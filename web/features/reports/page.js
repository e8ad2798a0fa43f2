// The reports page: totals, task states, exports (CSV per list, or one Excel workbook of the
// figures and the lists) and the latest audit entries.
import { $ } from '../../ui/dom.js';
import { card } from '../../ui/cards.js';
import { isActiveTask, isDoneTask, ofType, sumOf } from '../../core/figures.js';
import { dateTimeFmt, money, numberText } from '../../ui/format.js';
import { shown, t, trPair } from '../../core/i18n.js';
import { esc } from '../../core/text.js';
import { exportListCsv } from '../../ui/list-csv.js';
import { addListSheet, addSheet, downloadWorkbook } from '../../ui/xlsx.js';
import { EXPENSE, INCOME, kindOf } from '../../core/schema.js';
import { recordsOf } from '../../core/state.js';

// An audit entry's module as the office reads it: the kind's title, else the key.
function moduleName(module) {
  const kind = kindOf(module);
  return kind ? trPair(kind.title) : module === 'settings' ? t('সেটিংস') : module;
}

function auditTimeline(entries) {
  if (!entries.length) return `<div class="empty">${esc(t('অডিট লগ নেই'))}</div>`;
  const items = entries
    .map(
      (a) =>
        `<div class="timeline-item"><b>${esc(shown(a.action))} · ${esc(shown(a.label) || moduleName(a.module))}</b><br>` +
        `<small>${esc(dateTimeFmt(a.at))} · ${esc(a.user)}</small></div>`
    )
    .join('');
  return `<div class="timeline">${items}</div>`;
}

// The report's figures: [label, value, shown as money], in the order shown and exported.
function figures() {
  const tasks = recordsOf('tasks');
  const accounts = recordsOf('incomeExpense');
  return {
    totals: [
      ['গ্রাহক', recordsOf('clients').length],
      ['দলিল', recordsOf('deeds').length],
      ['নামজারি', recordsOf('mutations').length],
      ['ডকুমেন্ট', recordsOf('documents').length],
      ['মোট আয়', sumOf(accounts, 'amount', ofType(INCOME)), true],
      ['মোট ব্যয়', sumOf(accounts, 'amount', ofType(EXPENSE)), true],
      ['কাজের বকেয়া', sumOf(tasks, 'due'), true],
      ['ভূমি কর বকেয়া', sumOf(recordsOf('taxes'), 'due'), true],
    ],
    taskStates: [
      ['চলমান/অপেক্ষমাণ', tasks.filter(isActiveTask).length],
      ['সম্পন্ন', tasks.filter(isDoneTask).length],
      ['মোট', tasks.length],
    ],
  };
}

// The lists the report exports, each as a CSV or as a sheet of its workbook.
const EXPORTED = [['clients', 'গ্রাহক CSV'], ['lands', 'জমি CSV'], ['deeds', 'দলিল CSV'], ['accounts', 'হিসাব CSV']];

// The figures on a sheet of their own, then each exported list with every field.
function exportWorkbook() {
  const { totals, taskStates } = figures();
  const columns = [{ label: t('বিষয়'), type: 'text' }, { label: t('পরিমাণ'), type: 'number' }];
  const rows = [...totals.map(([label, v]) => [t(label), v]),
    ...taskStates.map(([label, v]) => [`${t('কাজের অবস্থা')}: ${t(label)}`, v])];
  return downloadWorkbook('Zarto-report', (book) => {
    addSheet(book, t('রিপোর্ট'), columns, rows);
    for (const [module] of EXPORTED) addListSheet(book, module);
  });
}

function reports() {
  const { totals, taskStates } = figures();
  const row = ([label, v]) => `<div class="report-row"><span>${esc(t(label))}</span><b>${esc(numberText(v))}</b></div>`;
  $('#content').innerHTML =
    '<div class="cards">' +
    totals.map(([label, v, isMoney]) => card(isMoney ? money(v) : v, label)).join('') +
    `</div><div class="grid2"><div class="panel"><h3>${esc(t('কাজের অবস্থা'))}</h3><div class="report-list">` +
    taskStates.map(row).join('') +
    `</div></div><div class="panel"><h3>${esc(t('এক্সপোর্ট ও প্রিন্ট'))}</h3><div class="quick-grid">` +
    EXPORTED.map(([module, label]) => `<button data-report-export="${module}">${esc(t(label))}</button>`).join('') +
    `<button data-report-xlsx>${esc(t('Excel এক্সপোর্ট'))}</button>` +
    `<button class="ghost" data-export-json>${esc(t('সব ডেটা JSON'))}</button>` +
    `<button class="ghost" data-print-report>${esc(t('এই রিপোর্ট প্রিন্ট'))}</button>` +
    '</div></div></div>' +
    `<div class="panel" style="margin-top:14px"><h3>${esc(t('সাম্প্রতিক অডিট লগ'))}</h3>` +
    auditTimeline(recordsOf('audit').slice(0, 20)) +
    '</div>';
}

export const page = {
  key: 'reports',
  draw: reports,
  actions: {
    reportExport: (d) => exportListCsv(d.reportExport),
    reportXlsx: () => exportWorkbook(),
    printReport: () => window.print(),
  },
};
