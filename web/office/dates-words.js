// What the office tools share: dates with the Bengali calendar beside them, and amounts
// in words that never break a view.
import { dateFmt } from '../format.js';
import { digits } from '../i18n.js';
import { amountInWords } from '../lib/amount-words.js';
import { formatBengaliDate } from '../lib/bengali-calendar.js';
import { showsBengaliDate } from '../lib/office-settings.js';
import { esc, num } from '../lib/text.js';
import { state } from '../state.js';

// The Bengali calendar date of a YYYY-MM-DD text, or '' when there is none or the office
// turned the calendar off (`always` shows it anyway: a receipt carries both dates).
export function bengaliDateOf(value, always = false) {
  if (!value || (!always && !showsBengaliDate(state.db.settings))) return '';
  return digits(formatBengaliDate(String(value), state.lang));
}

// Markup of a date as the lists write it, with the Bengali date beside it.
export function dateHtml(value, always = false) {
  const bengali = bengaliDateOf(value, always);
  return esc(dateFmt(value)) + (bengali ? ` <span class="bn-date">${esc(bengali)}</span>` : '');
}

// An amount in words in the page's language; '' for an amount that has none (negative).
export function wordsOf(value) {
  try {
    return amountInWords(num(value), state.lang);
  } catch (_) {
    return '';
  }
}

// Local calendar day as YYYY-MM-DD: the office's "today", which the date fields use too.
export function localDay(date = new Date()) {
  const pad = (n) => String(n).padStart(2, '0');
  return `${date.getFullYear()}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}`;
}

const DAY_MS = 86400000;

// Whole days from `today` to `day`, both YYYY-MM-DD; NaN when `day` is no date.
export function daysBetween(today, day) {
  if (!/^\d{4}-\d{2}-\d{2}$/.test(day)) return NaN;
  return Math.round((Date.parse(day + 'T00:00:00Z') - Date.parse(today + 'T00:00:00Z')) / DAY_MS);
}
