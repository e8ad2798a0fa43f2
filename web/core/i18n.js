// The page's language: Bengali first, English with the language switch. Every text with
// an English form and every locale-dependent format goes through here.
//
// Texts are written in Bengali where they are used; the English table gives each its
// English form. The table is built from the record kinds (titles, field labels, columns,
// option values) and the interface texts, and features add their own with addTexts.
import { usesLatinDigits } from './office-settings.js';
import { bengaliDigitsOf, latinDigitsOf } from './text.js';
import { INTERFACE_ENGLISH } from './texts-en.js';
import { kinds, SCHEMA_ENGLISH } from './schema.js';
import { officeSettings, state } from './state.js';

// Bengali text (NFC) -> English text, made at the first English lookup from the tables
// added: a Bengali page never needs it, and making it at start (thousands of texts) held
// the page's first task.
const english = new Map();
const added = [];

export function addTexts(table) {
  added.push(table);
}

function englishOf(bn) {
  for (const table of added.splice(0)) {
    for (const [text, en] of Object.entries(table)) english.set(text.normalize('NFC'), en);
  }
  return english.get(bn.normalize('NFC'));
}

addTexts(SCHEMA_ENGLISH);
addTexts(Object.fromEntries(kinds.map((k) => [k.title[0], k.title[1]])));
addTexts(INTERFACE_ENGLISH);

// Texts asked for in English mode that the table lacks: shown in Bengali rather than
// not at all, and listed for the tests.
const missing = new Set();
export const untranslated = () => [...missing];

// A count filled in as a number is written in the page's digits; text (a name, a path, a
// reason) as its caller wrote it.
const filled = (value) => (typeof value === 'number' ? digits(String(value)) : String(value));
const fill = (text, vars) => (vars ? text.replace(/\{(\w+)\}/g, (m, k) => (k in vars ? filled(vars[k]) : m)) : text);

// An interface text in the page's language; `vars` fill its {name} places (after the
// lookup, so the table holds one entry per text, not per value).
export function t(bn, vars) {
  if (state.lang !== 'en') return fill(ownDigits(bn), vars);
  const en = englishOf(bn);
  if (en === undefined) {
    missing.add(bn);
    return fill(bn, vars);
  }
  return fill(en, vars);
}

// A stored value as shown: a word the table knows (a status, a type, a method, an audit
// action) in the page's language, anything else (names, numbers) as typed.
export function shown(value) {
  const text = value === undefined || value === null ? '' : String(value);
  if (state.lang !== 'en' || text === '') return text;
  const en = englishOf(text.trim());
  return en === undefined ? text : en;
}

// The text of the page's language.
export const tr = (bn, en) => (state.lang === 'en' ? en : bn);
// The same for a [Bengali, English] pair.
export const trPair = (pair) => tr(pair[0], pair[1]);

// Dates in Bengali or British order; numbers with Bengali or Latin digits. Bengali mode
// writes Latin digits when the office asks for them (the `latinDigits` setting).
export const latinDigits = () => state.lang === 'en' || usesLatinDigits(officeSettings());
export const dateLocale = () => (state.lang === 'bn' ? (latinDigits() ? 'bn-BD-u-nu-latn' : 'bn-BD') : 'en-GB');
export const numberLocale = () => (state.lang === 'bn' ? (latinDigits() ? 'bn-BD-u-nu-latn' : 'bn-BD') : 'en-US');

// The table's Bengali texts carry Bengali digits ("৭ দিনের আয়"); when the office asks for
// Latin digits they are written in Latin ones like every figure. Values filled into it
// afterwards follow `filled` above.
const ownDigits = (bn) => (latinDigits() ? latinDigitsOf(bn) : bn);
// Every digit of a text in the page's digit system.
export function digits(text) {
  const s = String(text);
  return latinDigits() ? latinDigitsOf(s) : bengaliDigitsOf(s);
}

// The static texts of index.html: an element's data-t holds its Bengali text, data-t-title,
// data-t-label and data-t-placeholder those of its attributes.
const ATTRIBUTES = [['data-t-title', 'title'], ['data-t-label', 'aria-label'], ['data-t-placeholder', 'placeholder']];

// Texts already in the language are left alone: rewriting them would have the whole page
// laid out anew, at the sign-in right after the window opens.
export function translateStatic(root = document) {
  document.documentElement.lang = state.lang;
  for (const el of root.querySelectorAll('[data-t]')) {
    const text = t(el.dataset.t);
    if (el.textContent !== text) el.textContent = text;
  }
  for (const [source, attr] of ATTRIBUTES) {
    for (const el of root.querySelectorAll(`[${source}]`)) {
      const text = t(el.getAttribute(source));
      if (el.getAttribute(attr) !== text) el.setAttribute(attr, text);
    }
  }
}
