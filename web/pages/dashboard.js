// The dashboard: the office's figures, the income of the last seven days, quick actions
// and the latest activity.
import { $, $$, dateFmt, esc, goTo, money, num, pageLocale, state } from '../shell.js';
import { duePanel } from '../office/due.js';
import { card, EXPENSE, INCOME, isActiveTask, ofType, orDash, quick, sumOf } from '../office.js';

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

function incomeBars() {
  const days = chartDays(new Date());
  const incomes = days.map((day) => sumOf(state.db.incomeExpense, 'amount', (r) => r.type === INCOME && r.date === day));
  // At least 1, so that small incomes are not blown up to a full bar.
  const scale = Math.max(1, ...incomes);
  return days.map((day, i) => ({
    income: incomes[i],
    height: Math.max(3, Math.round((incomes[i] / scale) * 100)),
    weekday: new Date(day + 'T00:00:00').toLocaleDateString(pageLocale(), { weekday: 'short' }),
  }));
}

function activityItems() {
  const items = [];
  for (const r of state.db.incomeExpense.slice(0, 12)) {
    items.push({
      date: r.date || '',
      kind: r.type || 'হিসাব',
      ref: r.reference || r.head || '',
      party: r.party,
      amount: num(r.amount),
      status: r.type,
    });
  }
  for (const t of state.db.tasks.slice(0, 10)) {
    items.push({
      date: String(t.updatedAt || t.createdAt || '').slice(0, 10),
      kind: 'কাজ/কেস',
      ref: t.title,
      party: t.client,
      amount: num(t.paid),
      status: t.status,
    });
  }
  for (const d of state.db.deeds.slice(0, 10)) {
    items.push({
      date: d.deedDate || '',
      kind: 'দলিল',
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
  if (!items.length) return '<div class="empty">এখনও কোনো কার্যক্রম নেই</div>';
  const rows = items
    .map(
      (it) =>
        `<tr><td>${esc(dateFmt(it.date))}</td><td><span class="activity-type">${esc(it.kind)}</span></td>` +
        `<td>${orDash(it.ref)}</td><td>${orDash(it.party)}</td><td>${orDash(it.status)}</td>` +
        `<td>${it.amount === 0 ? '—' : money(it.amount)}</td></tr>`
    )
    .join('');
  return (
    '<div class="table-wrap dashboard-table"><table class="recent-table"><thead><tr>' +
    '<th>তারিখ</th><th>ধরন</th><th>রেফারেন্স</th><th>পক্ষ/গ্রাহক</th><th>অবস্থা</th><th>পরিমাণ</th>' +
    `</tr></thead><tbody>${rows}</tbody></table></div>`
  );
}

function dash() {
  const bars = incomeBars()
    .map(
      (b) =>
        `<div class="bar-day" title="${esc(money(b.income))}"><div class="bar-track">` +
        `<div class="bar-fill" style="height:${b.height}%"></div></div><small>${esc(b.weekday)}</small></div>`
    )
    .join('');
  $('#content').innerHTML =
    '<div class="dashboard-heading"><div><h2>অফিসের সারসংক্ষেপ</h2><p class="muted">জমি, দলিল, কাজ ও হিসাব এক নজরে</p></div>' +
    '<span class="live-pill">LIVE · LOCAL</span></div>' +
    '<div class="cards primary-stats">' +
    card(state.db.clients.length, 'মোট গ্রাহক') +
    card(state.db.lands.length, 'জমির রেকর্ড') +
    card(state.db.deeds.length, 'মোট দলিল') +
    card(state.db.tasks.filter(isActiveTask).length, 'চলমান কাজ') +
    '</div><div class="cards finance-stats">' +
    card(money(sumOf(state.db.incomeExpense, 'amount', ofType(INCOME))), 'মোট আয়') +
    card(money(sumOf(state.db.incomeExpense, 'amount', ofType(EXPENSE))), 'মোট ব্যয়') +
    card(money(sumOf(state.db.tasks, 'due')), 'গ্রাহক বকেয়া') +
    card(money(sumOf(state.db.taxes, 'due')), 'ভূমি কর বকেয়া') +
    '</div><div class="grid2 dashboard-middle"><div class="panel">' +
    '<div class="performance-head"><div><h3>৭ দিনের আয়</h3><span class="muted">Daily office performance</span></div>' +
    `<span class="live-pill">LIVE</span></div><div class="bar-chart">${bars}</div></div>` +
    '<div class="panel"><h3>দ্রুত কাজ</h3><div class="quick-grid">' +
    quick('clients', '＋ নতুন গ্রাহক') +
    quick('lands', '▦ জমি যোগ করুন') +
    quick('deeds', '✎ নতুন দলিল') +
    quick('mutations', '⇄ নামজারি') +
    quick('tasks', '✓ কাজ/কেস') +
    quick('accounts', '৳ আয়-ব্যয়') +
    '</div></div></div>' +
    duePanel() +
    '<div class="panel recent-panel"><div class="performance-head"><div><h3>সাম্প্রতিক কার্যক্রম</h3>' +
    '<span class="muted">Land, deed, task and payment activity</span></div>' +
    '<button class="ghost small" data-quick="reports">সব রিপোর্ট</button></div>' +
    activityTable() +
    '</div>';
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
  render: dash,
  actions: { quick: (d) => openQuick(d.quick) },
};
