// The dashboard's "আসন্ন ও বকেয়া" panel: mutation hearings and open tasks of the next two
// weeks and all those already past, soonest first, and how many land taxes are unpaid.
import { isActiveTask } from '../figures.js';
import { numberText } from '../format.js';
import { tr } from '../i18n.js';
import { esc, num, sameText } from '../lib/text.js';
import { goTo } from '../navigation.js';
import { kindOf } from '../schema.js';
import { recordsOf } from '../state.js';
import { dateHtml, daysBetween, localDay } from './dates-words.js';

const WINDOW_DAYS = 14;
// Entries the panel shows when there are more: the oldest overdue ones beyond it are only
// counted, so that years of unfinished cases neither hide the coming hearings nor slow the
// dashboard. What is still ahead is always shown.
const SHOWN = 30;
const CLOSED_MUTATION = kindOf('mutations').closed;

// The panel's entries for the stored document seen on `today`.
function dueItems(today) {
  const items = [];
  const add = (module, r, date, kind, title) => {
    const days = daysBetween(today, date);
    if (days <= WINDOW_DAYS) items.push({ module, id: r.id, date, days, kind, title });
  };
  for (const m of recordsOf('mutations')) {
    if (m.hearingDate && !CLOSED_MUTATION.some((s) => sameText(s, m.status))) {
      add('mutations', m, m.hearingDate, tr('শুনানি', 'Hearing'), [m.caseNo, m.applicant].filter(Boolean).join(' · '));
    }
  }
  for (const t of recordsOf('tasks')) {
    if (t.dueDate && isActiveTask(t)) add('tasks', t, t.dueDate, tr('কাজ', 'Task'), [t.title, t.client].filter(Boolean).join(' · '));
  }
  // Sorted by the date itself; the ids keep equal dates in a fixed order.
  return items.sort((a, b) => a.days - b.days || String(a.id).localeCompare(String(b.id)));
}

function whenText(days) {
  if (days === 0) return tr('আজ', 'Today');
  if (days > 0) return tr(`${numberText(days)} দিন বাকি`, days === 1 ? '1 day left' : `${days} days left`);
  const late = -days;
  return tr(`${numberText(late)} দিন পেরিয়েছে`, late === 1 ? '1 day late' : `${late} days late`);
}

export function duePanel() {
  const all = dueItems(localDay());
  const overdue = all.filter((it) => it.days < 0).length; // the first ones: soonest first
  const older = Math.min(overdue, Math.max(0, all.length - SHOWN));
  const items = all.slice(older);
  const unpaidTaxes = recordsOf('taxes').filter((t) => num(t.due) > 0).length;
  const rows = items
    .map((it) => {
      const cls = it.days < 0 ? 'late' : it.days <= 3 ? 'soon' : '';
      return `<li class="due-item ${cls}"><button class="link-btn" data-view="${esc(it.module)}" data-id="${esc(it.id)}">` +
        `<span class="due-kind">${esc(it.kind)}</span><span class="due-title">${esc(it.title) || '—'}</span></button>` +
        `<span class="due-date">${dateHtml(it.date)}</span><span class="due-days">${esc(whenText(it.days))}</span></li>`;
    })
    .join('');
  const taxes = unpaidTaxes ?
    `<button class="link-btn due-taxes" data-due-taxes>${esc(tr('বকেয়া খাজনা', 'Land taxes due'))}: ` +
    `<b>${numberText(unpaidTaxes)}</b></button>` : '';
  const more = older ?
    `<p class="muted due-older">${esc(tr(`আরও ${numberText(older)}টি পুরোনো বকেয়া এখানে দেখানো হয়নি`, `${older} older overdue not shown here`))}</p>` : '';
  const body = items.length || unpaidTaxes ? `${more}<ul class="due-list">${rows}</ul>${taxes}` :
    `<div class="empty">${esc(tr('আসন্ন বা বকেয়া কিছু নেই', 'Nothing is due'))}</div>`;
  return '<div class="panel due-panel"><div class="performance-head"><div>' +
    `<h3>${esc(tr('আসন্ন ও বকেয়া', 'Upcoming and overdue'))}</h3>` +
    `<span class="muted">${esc(tr('১৪ দিনের শুনানি ও কাজ, আর যা পেরিয়ে গেছে', 'Hearings and tasks of the next 14 days, and those past'))}</span>` +
    `</div></div>${body}</div>`;
}

export const actions = {
  dueTaxes: () => goTo('taxes'),
};
