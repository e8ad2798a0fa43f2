// The dashboard: the office's figures, the income of the last seven days, quick actions
// and the latest activity, and the panels features add through its hooks.
import { $, $$ } from '../dom.js';
import { card, orDash, quick } from '../cards.js';
import { isActiveTask } from '../figures.js';
import { dateFmt, money } from '../format.js';
import { dateLocale, shown, t } from '../i18n.js';
import { esc, num, sameText } from '../lib/text.js';
import { goTo } from '../navigation.js';
import { duePanel } from '../office/due.js';
import { EXPENSE, INCOME } from '../schema.js';
import { recordsOf } from '../state.js';

// What features add to the dashboard, each hook a function:
// - panels(): markup of panels shown under the heading, before the figures
// - drawn(): once the page is in place (to fill in what comes later, from the host say)
const hooks = { panels: [], drawn: [] };

export function extendDashboard(additions) {
  for (const [name, fn] of Object.entries(additions)) {
    if (!hooks[name]) throw new Error(`the dashboard offers no hook "${name}"`);
    hooks[name].push(fn);
  }
}

// The chart's days: "now" moved back k days on the local calendar, written as a UTC date,
// because income records are matched by the date text alone.
function chartDays(now) {
  const days = [];
  for (let k = 6; k >= 0; k--) {
    const d = new Date(now.getTime());
    d.setDate(d.getDate() - k);
    days.push(d.toISOString().slice(0, 10));
  }
  return days;
}

// Every figure of the page from one pass over each collection it sums.
function officeFigures(days) {
  const dayIndex = new Map(days.map((day, i) => [day, i]));
  const f = { income: 0, expense: 0, dayIncome: days.map(() => 0), activeTasks: 0, taskDue: 0, taxDue: 0 };
  for (const r of recordsOf('incomeExpense')) {
    if (sameText(r.type, INCOME)) {
      const amount = num(r.amount);
      f.income += amount;
      const i = dayIndex.get(r.date);
      if (i !== undefined) f.dayIncome[i] += amount;
    } else if (sameText(r.type, EXPENSE)) f.expense += num(r.amount);
  }
  for (const t of recordsOf('tasks')) {
    if (isActiveTask(t)) f.activeTasks++;
    f.taskDue += num(t.due);
  }
  for (const r of recordsOf('taxes')) f.taxDue += num(r.due);
  return f;
}

function incomeBars(days, incomes) {
  // At least 1, so that small incomes are not blown up to a full bar.
  const scale = Math.max(1, ...incomes);
  const weekday = new Intl.DateTimeFormat(dateLocale(), { weekday: 'short' });
  return days.map((day, i) => ({
    income: incomes[i],
    height: Math.max(3, Math.round((incomes[i] / scale) * 100)),
    weekday: weekday.format(new Date(day + 'T00:00:00')),
  }));
}

function activityItems() {
  const items = [];
  // Dates are compared as texts: whatever else a record holds there sorts as undated.
  const dateText = (v) => (typeof v === 'string' ? v : '');
  for (const r of recordsOf('incomeExpense').slice(0, 12)) {
    items.push({
      date: dateText(r.date),
      kind: r.type || t('হিসাব'),
      ref: r.reference || r.head || '',
      party: r.party,
      amount: num(r.amount),
      status: r.type,
    });
  }
  for (const task of recordsOf('tasks').slice(0, 10)) {
    items.push({
      date: dateText(task.updatedAt || task.createdAt).slice(0, 10),
      kind: t('কাজ/কেস'),
      ref: task.title,
      party: task.client,
      amount: num(task.paid),
      status: task.status,
    });
  }
  for (const d of recordsOf('deeds').slice(0, 10)) {
    items.push({
      date: dateText(d.deedDate),
      kind: t('দলিল'),
      ref: d.deedNo,
      party: d.buyer || d.seller,
      amount: num(d.serviceFee),
      status: d.status,
    });
  }
  // Latest first, undated last; the sort is stable, so equal dates keep gathering order.
  items.sort((a, b) => {
    if (!a.date || !b.date) return (a.date ? 0 : 1) - (b.date ? 0 : 1);
    return b.date.localeCompare(a.date);
  });
  return items.slice(0, 8);
}

function activityTable() {
  const items = activityItems();
  if (!items.length) return `<div class="empty">${esc(t('এখনও কোনো কার্যক্রম নেই'))}</div>`;
  const rows = items
    .map(
      (it) =>
        `<tr><td>${esc(dateFmt(it.date))}</td><td><span class="activity-type">${esc(shown(it.kind))}</span></td>` +
        `<td>${orDash(it.ref)}</td><td>${orDash(it.party)}</td><td>${orDash(it.status)}</td>` +
        `<td>${it.amount === 0 ? '—' : money(it.amount)}</td></tr>`
    )
    .join('');
  return (
    '<div class="table-wrap dashboard-table"><table class="recent-table"><thead><tr>' +
    ['তারিখ', 'ধরন', 'রেফারেন্স', 'পক্ষ/গ্রাহক', 'অবস্থা', 'পরিমাণ'].map((h) => `<th>${esc(t(h))}</th>`).join('') +
    `</tr></thead><tbody>${rows}</tbody></table></div>`
  );
}

function dash() {
  const days = chartDays(new Date());
  const f = officeFigures(days);
  const bars = incomeBars(days, f.dayIncome)
    .map(
      (b) =>
        `<div class="bar-day" title="${esc(money(b.income))}"><div class="bar-track">` +
        `<div class="bar-fill" style="height:${b.height}%"></div></div><small>${esc(b.weekday)}</small></div>`
    )
    .join('');
  $('#content').innerHTML =
    `<div class="dashboard-heading"><div><h2>${esc(t('অফিসের সারসংক্ষেপ'))}</h2><p class="muted">${esc(t('জমি, দলিল, কাজ ও হিসাব এক নজরে'))}</p></div>` +
    '<span class="live-pill">LIVE · LOCAL</span></div>' +
    hooks.panels.map((fn) => fn()).join('') +
    '<div class="cards primary-stats">' +
    card(recordsOf('clients').length, 'মোট গ্রাহক') +
    card(recordsOf('lands').length, 'জমির রেকর্ড') +
    card(recordsOf('deeds').length, 'মোট দলিল') +
    card(f.activeTasks, 'চলমান কাজ') +
    '</div><div class="cards finance-stats">' +
    card(money(f.income), 'মোট আয়') +
    card(money(f.expense), 'মোট ব্যয়') +
    card(money(f.taskDue), 'গ্রাহক বকেয়া') +
    card(money(f.taxDue), 'ভূমি কর বকেয়া') +
    '</div><div class="grid2 dashboard-middle"><div class="panel">' +
    `<div class="performance-head"><div><h3>${esc(t('৭ দিনের আয়'))}</h3><span class="muted">${esc(t('দৈনিক অফিসের আয়'))}</span></div>` +
    `<span class="live-pill">LIVE</span></div><div class="bar-chart">${bars}</div></div>` +
    `<div class="panel"><h3>${esc(t('দ্রুত কাজ'))}</h3><div class="quick-grid">` +
    quick('clients', '＋ নতুন গ্রাহক') +
    quick('lands', '▦ জমি যোগ করুন') +
    quick('deeds', '✎ নতুন দলিল') +
    quick('mutations', '⇄ নামজারি') +
    quick('tasks', '✓ কাজ/কেস') +
    quick('accounts', '৳ আয়-ব্যয়') +
    '</div></div></div>' +
    duePanel() +
    `<div class="panel recent-panel"><div class="performance-head"><div><h3>${esc(t('সাম্প্রতিক কার্যক্রম'))}</h3>` +
    `<span class="muted">${esc(t('জমি, দলিল, কাজ ও পেমেন্টের কার্যক্রম'))}</span></div>` +
    `<button class="ghost small" data-quick="reports">${esc(t('সব রিপোর্ট'))}</button></div>` +
    activityTable() +
    '</div>';
  for (const fn of hooks.drawn) fn();
}

// A quick button opens its page and, where the page adds records, the new-record form.
function openQuick(key) {
  goTo(key);
  setTimeout(() => {
    const add = $$('#content [data-add]').find((el) => el.dataset.add === key);
    if (add) add.click();
  }, 20);
}

export const page = {
  key: 'dashboard',
  title: ['ড্যাশবোর্ড', 'Dashboard'],
  icon: '⌂',
  draw: dash,
  actions: { quick: (d) => openQuick(d.quick) },
};
