// The cost calculator: a deed's stamp, registration, tax and fees from rates the office types.
import { $, $$ } from '../../ui/dom.js';
import { toast } from '../../ui/feedback.js';
import { money } from '../../ui/format.js';
import { t } from '../../core/i18n.js';
import { esc, num } from '../../core/text.js';
import { landConverterPanel, wireLandConverter } from './land-converter.js';
import { state } from '../../core/state.js';

// Label, input id and the office setting that gives the starting value (none: 0).
const CALC_INPUTS = [
  ['জমি/দলিল মূল্য', 'calcValue', ''],
  ['স্ট্যাম্প %', 'calcStamp', 'deedFeePercent'],
  ['রেজিস্ট্রি %', 'calcReg', ''],
  ['কর/ভ্যাট %', 'calcTax', 'taxPercent'],
  ['নির্ধারিত অন্যান্য খরচ', 'calcOther', ''],
  ['মহুরি/সেবা ফি', 'calcService', 'serviceFee'],
];

// Value, stamp %, registration %, tax %, other cost and service fee, in the inputs' order.
const CALC_DEMOS = [
  ['ডেমো ১ · কবলা', '850000,1.5,1,2,2000,5000'],
  ['ডেমো ২ · হেবা', '600000,1.5,1,2,1500,4500'],
  ['ডেমো ৩ · বায়না', '420000,1.5,1,2,1200,4000'],
];

function deedCosts(value, stampRate, regRate, taxRate, other, service) {
  const stamp = (value * stampRate) / 100;
  const registration = (value * regRate) / 100;
  const tax = (value * taxRate) / 100;
  return { stamp, registration, tax, other, service, total: stamp + registration + tax + other + service };
}

function compute() {
  const c = deedCosts(...CALC_INPUTS.map(([, id]) => num($('#' + id).value)));
  const row = (label, v) => `<div class="report-row"><span>${esc(t(label))}</span><b>${money(v)}</b></div>`;
  $('#calcResult').innerHTML =
    '<div class="report-list">' +
    row('স্ট্যাম্প', c.stamp) +
    row('রেজিস্ট্রি', c.registration) +
    row('কর/ভ্যাট', c.tax) +
    row('অন্যান্য', c.other) +
    row('সেবা ফি', c.service) +
    `<div class="report-row"><span>${esc(t('মোট আনুমানিক খরচ'))}</span><span class="calc-total">${money(c.total)}</span></div>` +
    '</div>';
}

function fillCalcDemo(values) {
  const parts = values.split(',');
  CALC_INPUTS.forEach(([, id], i) => {
    $('#' + id).value = parts[i];
  });
  compute();
  toast(t('ডেমো হিসাব বসানো হয়েছে'));
}

function calculator() {
  const s = state.db.settings || {};
  const inputs = CALC_INPUTS.map(
    ([label, id, key]) =>
      `<label><span>${esc(t(label))}</span><input id="${id}" inputmode="decimal" value="${esc((key && s[key]) || 0)}"></label>`
  ).join('');
  const demos = CALC_DEMOS.map(([text, values]) => `<button data-calc-demo="${values}">${esc(t(text))}</button>`).join('');
  $('#content').innerHTML =
    `<div class="panel" style="margin-bottom:14px"><div class="performance-head"><div><h3>${esc(t('৩টি ডেমো হিসাব'))}</h3>` +
    `<span class="muted">${esc(t('এক ক্লিকে নমুনা মূল্য বসিয়ে ফল দেখুন'))}</span></div></div>` +
    `<div class="quick-grid">${demos}</div></div>` +
    `<div class="calc-grid"><div class="panel"><h3>${esc(t('দলিল/রেজিস্ট্রি খরচ হিসাব'))}</h3>` +
    `<div class="form-grid">${inputs}</div></div>` +
    `<div class="panel"><h3>${esc(t('হিসাব'))}</h3><div id="calcResult" aria-live="polite"></div>` +
    `<p class="muted">${esc(t('হারগুলো অঞ্চল, দলিলের ধরন ও সরকারি বিধি অনুযায়ী পরিবর্তিত হতে পারে। এখানে আপনি নিজে হার বসিয়ে হিসাব করবেন।'))}</p>` +
    `<button data-print-calc>${esc(t('প্রিন্ট'))}</button></div></div>` +
    landConverterPanel();
  for (const [, id] of CALC_INPUTS) $('#' + id).addEventListener('input', compute);
  for (const b of $$('#content [data-calc-demo]')) b.addEventListener('click', () => fillCalcDemo(b.dataset.calcDemo));
  compute();
  wireLandConverter();
}

export const page = {
  key: 'calculator',
  draw: calculator,
  actions: { printCalc: () => window.print() },
};
