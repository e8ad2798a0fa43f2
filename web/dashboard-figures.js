// The dashboard's figures from a document's records: the counts, the office's sums, the
// income of each day, the due panel's entries and the latest records the activity list is
// made of. Plain values from plain records with no page around them, worked out both by
// the document's reader in its worker (from the collections they read and what its
// outline counts of the others: the dashboard is then drawn before the page has the
// document) and from the page's own document afterwards, with the same code and so the
// same results.
import { isActiveTask } from './figures.js';
import { isOneOf, isRecord, num } from './lib/text.js';
import { EXPENSE, INCOME, kindOf } from './schema.js';

// Local calendar day as YYYY-MM-DD: the office's "today", which the date fields use too.
export function localDay(date = new Date()) {
  const pad = (n) => String(n).padStart(2, '0');
  return `${date.getFullYear()}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}`;
}

// How many of the latest records of each kind the activity list chooses from.
const RECENT = { incomeExpense: 12, tasks: 10, deeds: 10 };

const WINDOW_DAYS = 14;
// Entries the due panel shows when there are more: the oldest overdue ones beyond it are
// only counted, so that years of unfinished cases neither hide the coming hearings nor
// slow the dashboard. What is still ahead is always shown.
const DUE_SHOWN = 30;
const DAY_MS = 86400000;

// The order localeCompare gives, with its collator made once.
const idOrder = new Intl.Collator().compare;
const isIncome = isOneOf([INCOME]);
const isExpense = isOneOf([EXPENSE]);
const closesMutation = isOneOf(kindOf('mutations').closed);

// What the figures read of a document: the records of a collection (leaving out what is
// no record, see isRecord), how many there are, and the first n of them. The document
// reader answers the last two from its outline of the text without parsing it.
export function documentSource(doc) {
  const records = (collection) => {
    const list = doc[collection];
    return Array.isArray(list) ? list.filter(isRecord) : [];
  };
  return {
    records,
    count: (collection) => records(collection).length,
    first: (collection, n) => records(collection).slice(0, n),
  };
}

// Whole days from `today` to `day`, both YYYY-MM-DD; NaN when `day` is no date.
export function daysBetween(today, day) {
  if (!/^\d{4}-\d{2}-\d{2}$/.test(day)) return NaN;
  return Math.round((Date.parse(day + 'T00:00:00Z') - Date.parse(today + 'T00:00:00Z')) / DAY_MS);
}

// Mutation hearings of open cases and unfinished tasks of the next two weeks and all those
// already past, soonest first; the ids keep equal dates in a fixed order. `older` counts
// the oldest overdue entries left out.
function dueEntries(mutations, tasks, today) {
  const all = [];
  const daysTo = new Map(); // date text -> days from today: thousands of records share a few dates
  const add = (module, r, date, title) => {
    let days = daysTo.get(date);
    if (days === undefined) daysTo.set(date, (days = daysBetween(today, date)));
    if (days <= WINDOW_DAYS) all.push({ module, id: r.id, date, days, title });
  };
  for (const m of mutations) {
    if (m.hearingDate && !closesMutation(m.status)) {
      add('mutations', m, m.hearingDate, [m.caseNo, m.applicant].filter(Boolean).join(' · '));
    }
  }
  for (const t of tasks) {
    if (t.dueDate && isActiveTask(t)) add('tasks', t, t.dueDate, [t.title, t.client].filter(Boolean).join(' · '));
  }
  all.sort((a, b) => a.days - b.days || idOrder(String(a.id), String(b.id)));
  const overdue = all.filter((it) => it.days < 0).length; // the first ones: soonest first
  const older = Math.min(overdue, Math.max(0, all.length - DUE_SHOWN));
  return { items: all.slice(older), older };
}

// Every figure of the dashboard for the document `source` reads (see documentSource) seen
// on `today` (YYYY-MM-DD, the local day). Income by day is kept per date text, because
// income records are matched by it alone.
export function dashboardFigures(source, today) {
  const incomeExpense = source.records('incomeExpense');
  const tasks = source.records('tasks');
  const f = {
    today,
    clients: source.count('clients'),
    lands: source.count('lands'),
    deeds: source.count('deeds'),
    income: 0,
    expense: 0,
    incomeByDate: new Map(),
    activeTasks: 0,
    taskDue: 0,
    taxDue: 0,
    unpaidTaxes: 0,
  };
  for (const r of incomeExpense) {
    if (isIncome(r.type)) {
      const amount = num(r.amount);
      f.income += amount;
      if (typeof r.date === 'string') f.incomeByDate.set(r.date, (f.incomeByDate.get(r.date) || 0) + amount);
    } else if (isExpense(r.type)) f.expense += num(r.amount);
  }
  for (const t of tasks) {
    if (isActiveTask(t)) f.activeTasks++;
    f.taskDue += num(t.due);
  }
  for (const r of source.records('taxes')) {
    const due = num(r.due);
    f.taxDue += due;
    if (due > 0) f.unpaidTaxes++;
  }
  f.due = dueEntries(source.records('mutations'), tasks, today);
  f.recent = {
    incomeExpense: incomeExpense.slice(0, RECENT.incomeExpense),
    tasks: tasks.slice(0, RECENT.tasks),
    deeds: source.first('deeds', RECENT.deeds),
  };
  return f;
}
