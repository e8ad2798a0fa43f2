// The dashboard: the office's figures, the income of the last seven days, quick actions
// and the latest activity, and the panels features add through its hooks.
import { $, $$ } from '../../ui/dom.js';
import { card, orDash, quick } from '../../ui/cards.js';
import { dateFmt, money } from '../../ui/format.js';
import { dateLocale, shown, t } from '../../core/i18n.js';
import { esc, num } from '../../core/text.js';
import { hookPoints } from '../../core/hooks.js';
import { goTo } from '../../core/navigation.js';
import { dashboardFigures, documentSource } from '../../core/dashboard-figures.js';
import { localDay } from '../../core/dates.js';
import { duePanel } from './due.js';
import { earlyFigures, state } from '../../core/state.js';

// What features add to the dashboard, each hook a function:
// - panels(): markup of panels shown under the heading, before the figures
// - drawn(): once the page is in place (to fill in what comes later, from the host say)
const hooks = hookPoints('the dashboard', ['panels', 'drawn']);

export const extendDashboard = hooks.extend;

// The chart's days: "now" moved back k days on the office's calendar, as the date texts
// income records are matched by.
function chartDays(now) {
  const days = [];
  for (let k = 6; k >= 0; k--) {
    const d = new Date(now.getTime());
    d.setDate(d.getDate() - k);
    days.push(localDay(d));
  }
  return days;
}

// The page's figures: worked out from the page's document, or, while the page is still
// reading it after the window opened, those worked out as soon as the collections they
// read were in (docread.js); dashboard-figures.js makes both.
function officeFigures() {
  return state.db ? dashboardFigures(documentSource(state.db), localDay()) : earlyFigures();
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

function activityItems(recent) {
  const items = [];
  // Dates are compared as texts: whatever else a record holds there sorts as undated.
  const dateText = (v) => (typeof v === 'string' ? v : '');
  for (const r of recent.incomeExpense) {
    items.push({
      date: dateText(r.date),
      kind: r.type || t('হিসাব'),
      ref: r.reference || r.head || '',
      party: r.party,
      amount: num(r.amount),
      status: r.type,
    });
  }
  for (const task of recent.tasks) {
    items.push({
      date: dateText(task.updatedAt || task.createdAt).slice(0, 10),
      kind: t('কাজ/কেস'),
      ref: task.title,
      party: task.client,
      amount: num(task.paid),
      status: task.status,
    });
  }
  for (const d of recent.deeds) {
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

function activityTable(recent) {
  const items = activityItems(recent);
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
  const f = officeFigures();
  const bars = incomeBars(days, days.map((day) => f.incomeByDate.get(day) || 0))
    .map(
      (b) =>
        `<div class="bar-day" title="${esc(money(b.income))}"><div class="bar-track">` +
        `<div class="bar-fill" style="height:${b.height}%"></div></div><small>${esc(b.weekday)}</small></div>`
    )
    .join('');
  $('#content').innerHTML =
    `<div class="dashboard-heading"><div><h2>${esc(t('অফিসের সারসংক্ষেপ'))}</h2><p class="muted">${esc(t('জমি, দলিল, কাজ ও হিসাব এক নজরে'))}</p></div>` +
    `<span class="live-pill">${esc(t('সরাসরি · লোকাল'))}</span></div>` +
    hooks.markup('panels') +
    '<div class="cards primary-stats">' +
    card(f.clients, 'মোট গ্রাহক') +
    card(f.lands, 'জমির রেকর্ড') +
    card(f.deeds, 'মোট দলিল') +
    card(f.activeTasks, 'চলমান কাজ') +
    '</div><div class="cards finance-stats">' +
    card(money(f.income), 'মোট আয়') +
    card(money(f.expense), 'মোট ব্যয়') +
    card(money(f.taskDue), 'গ্রাহক বকেয়া') +
    card(money(f.taxDue), 'ভূমি কর বকেয়া') +
    '</div><div class="grid2 dashboard-middle"><div class="panel">' +
    `<div class="performance-head"><div><h3>${esc(t('৭ দিনের আয়'))}</h3><span class="muted">${esc(t('দৈনিক অফিসের আয়'))}</span></div>` +
    `<span class="live-pill">${esc(t('সরাসরি'))}</span></div><div class="bar-chart">${bars}</div></div>` +
    `<div class="panel"><h3>${esc(t('দ্রুত কাজ'))}</h3><div class="quick-grid">` +
    quick('clients', '＋ নতুন গ্রাহক') +
    quick('lands', '▦ জমি যোগ করুন') +
    quick('deeds', '✎ নতুন দলিল') +
    quick('mutations', '⇄ নামজারি') +
    quick('tasks', '✓ কাজ/কেস') +
    quick('accounts', '৳ আয়-ব্যয়') +
    '</div></div></div>' +
    duePanel(f) +
    `<div class="panel recent-panel"><div class="performance-head"><div><h3>${esc(t('সাম্প্রতিক কার্যক্রম'))}</h3>` +
    `<span class="muted">${esc(t('জমি, দলিল, কাজ ও পেমেন্টের কার্যক্রম'))}</span></div>` +
    `<button class="ghost small" data-quick="reports">${esc(t('সব রিপোর্ট'))}</button></div>` +
    activityTable(f.recent) +
    '</div>';
  hooks.call('drawn');
}

// A quick button opens its page and, where the page adds records, the new-record form,
// once the page is drawn (its code may still be coming).
async function openQuick(key) {
  await goTo(key);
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
