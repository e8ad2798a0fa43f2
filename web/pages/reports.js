// The reports page: totals, task states, exports and the latest audit entries.
import { $ } from '../dom.js';
import { card } from '../cards.js';
import { isActiveTask, isDoneTask, ofType, sumOf } from '../figures.js';
import { dateTimeFmt, money, numberText } from '../format.js';
import { shown, t, trPair } from '../i18n.js';
import { esc } from '../lib/text.js';
import { exportModule } from '../records.js';
import { EXPENSE, INCOME, kindOf } from '../schema.js';
import { recordsOf } from '../state.js';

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

function reports() {
  const tasks = recordsOf('tasks');
  const accounts = recordsOf('incomeExpense');
  const row = (label, v) => `<div class="report-row"><span>${esc(t(label))}</span><b>${esc(numberText(v))}</b></div>`;
  $('#content').innerHTML =
    '<div class="cards">' +
    card(recordsOf('clients').length, 'গ্রাহক') +
    card(recordsOf('deeds').length, 'দলিল') +
    card(recordsOf('mutations').length, 'নামজারি') +
    card(recordsOf('documents').length, 'ডকুমেন্ট') +
    card(money(sumOf(accounts, 'amount', ofType(INCOME))), 'মোট আয়') +
    card(money(sumOf(accounts, 'amount', ofType(EXPENSE))), 'মোট ব্যয়') +
    card(money(sumOf(tasks, 'due')), 'কাজের বকেয়া') +
    card(money(sumOf(recordsOf('taxes'), 'due')), 'ভূমি কর বকেয়া') +
    `</div><div class="grid2"><div class="panel"><h3>${esc(t('কাজের অবস্থা'))}</h3><div class="report-list">` +
    row('চলমান/অপেক্ষমাণ', tasks.filter(isActiveTask).length) +
    row('সম্পন্ন', tasks.filter(isDoneTask).length) +
    row('মোট', tasks.length) +
    `</div></div><div class="panel"><h3>${esc(t('এক্সপোর্ট ও প্রিন্ট'))}</h3><div class="quick-grid">` +
    `<button data-report-export="clients">${esc(t('গ্রাহক CSV'))}</button>` +
    `<button data-report-export="lands">${esc(t('জমি CSV'))}</button>` +
    `<button data-report-export="deeds">${esc(t('দলিল CSV'))}</button>` +
    `<button data-report-export="accounts">${esc(t('হিসাব CSV'))}</button>` +
    `<button class="ghost" data-export-json>${esc(t('সব ডেটা JSON'))}</button>` +
    `<button class="ghost" data-print-report>${esc(t('এই রিপোর্ট প্রিন্ট'))}</button>` +
    '</div></div></div>' +
    `<div class="panel" style="margin-top:14px"><h3>${esc(t('সাম্প্রতিক অডিট লগ'))}</h3>` +
    auditTimeline(recordsOf('audit').slice(0, 20)) +
    '</div>';
}

export const page = {
  key: 'reports',
  title: ['রিপোর্ট', 'Reports'],
  icon: '≡',
  draw: reports,
  actions: {
    reportExport: (d) => exportModule(d.reportExport),
    printReport: () => window.print(),
  },
};
