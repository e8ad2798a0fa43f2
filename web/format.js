// Amounts and dates as the lists and views write them, in the page's language.
import { dateLocale, numberLocale } from './i18n.js';
import { esc, num } from './lib/text.js';

// Formatters are costly to make and lists use them for every cell: one per locale.
const formatters = new Map(); // locale -> Intl formatter

function formatter(locale, make) {
  const key = make.name + ' ' + locale;
  let f = formatters.get(key);
  if (!f) {
    f = make(locale);
    formatters.set(key, f);
  }
  return f;
}

const moneyFormat = (locale) => new Intl.NumberFormat(locale, { maximumFractionDigits: 2 });
const dateFormat = (locale) => new Intl.DateTimeFormat(locale);

export function money(v) {
  return '৳ ' + formatter(numberLocale(), moneyFormat).format(num(v));
}

export function dateFmt(v) {
  if (!v) return '';
  const date = new Date(String(v) + 'T00:00:00');
  // The text toLocaleDateString gives for a date it cannot read.
  if (Number.isNaN(date.getTime())) return 'Invalid Date';
  return formatter(dateLocale(), dateFormat).format(date);
}

// A list cell that its column may cut short: hovering shows the whole text.
export function listCell(text, html = esc(text)) {
  return `<td title="${esc(text)}">${html}</td>`;
}
