// The settings page's panel for the office tools: the size of a কাঠা, the Bengali
// calendar beside dates, the next number of the receipt series, and Latin digits in
// Bengali mode.
import { $ } from '../dom.js';
import { toast } from '../feedback.js';
import { fillToday } from '../header.js';
import { tr } from '../i18n.js';
import { kathaSqft, nextReceiptNumber, OPTION_KEYS, showsBengaliDate, usesLatinDigits } from '../lib/office-settings.js';
import { esc, latinDigitsOf } from '../lib/text.js';
import { render } from '../navigation.js';
import { persist } from '../saving.js';
import { state } from '../state.js';

export function toolSettingsPanel() {
  const s = state.db.settings;
  return '<div class="panel settings-section tool-settings">' +
    `<h3>${esc(tr('অফিস টুলস', 'Office tools'))}</h3><div class="form-grid">` +
    `<label><span>${esc(tr('এক কাঠা (বর্গফুট)', 'One katha (sq ft)'))}</span>` +
    `<input id="kathaSqft" inputmode="decimal" value="${esc(kathaSqft(s))}"></label>` +
    `<label><span>${esc(tr('রসিদের পরবর্তী নম্বর', 'Next receipt number'))}</span>` +
    `<input id="receiptNext" inputmode="numeric" value="${esc(nextReceiptNumber(s))}"></label>` +
    `<label class="check full"><input id="bengaliDate" type="checkbox"${showsBengaliDate(s) ? ' checked' : ''}> ` +
    `${esc(tr('তারিখের পাশে বাংলা সন-তারিখ দেখান', 'Show the Bengali calendar date beside dates'))}</label>` +
    `<label class="check full"><input id="latinDigits" type="checkbox"${usesLatinDigits(s) ? ' checked' : ''}> ` +
    `${esc(tr('বাংলা ভাষাতেও লাতিন অঙ্ক (0-9) দেখান', 'Latin digits (0-9) in Bengali mode too'))}</label>` +
    '</div><div class="modal-actions">' +
    `<button data-save-tools>${esc(tr('টুলস সেটিংস সংরক্ষণ', 'Save tool settings'))}</button></div></div>`;
}

// Refuses a value the tools cannot use, saying which, and changes nothing then.
export async function saveToolSettings() {
  const katha = Number(latinDigitsOf($('#kathaSqft').value).trim() || NaN);
  if (!(Number.isFinite(katha) && katha > 0)) throw new Error(tr('কাঠার মাপ শূন্যের বেশি হতে হবে', 'A katha must be more than zero sq ft'));
  const next = Number(latinDigitsOf($('#receiptNext').value).trim() || NaN);
  if (!(Number.isSafeInteger(next) && next >= 1)) throw new Error(tr('রসিদ নম্বর ১ বা তার বেশি পূর্ণ সংখ্যা হতে হবে', 'The receipt number must be a whole number from 1'));
  const s = state.db.settings;
  s[OPTION_KEYS.kathaSqft] = String(katha);
  s[OPTION_KEYS.receiptNext] = String(next);
  s[OPTION_KEYS.bengaliDate] = $('#bengaliDate').checked ? 'on' : 'off';
  s[OPTION_KEYS.latinDigits] = $('#latinDigits').checked ? 'on' : 'off';
  await persist('সেটিংস', 'settings', 'অফিস টুলস', '');
  fillToday();
  render();
  toast(tr('টুলস সেটিংস সংরক্ষণ হয়েছে', 'Tool settings saved'));
}
