// The page's language: Bengali first, English with the language switch. Every text with
// an English form and every locale-dependent format goes through here.
import { state } from './state.js';

// The text of the page's language.
export const tr = (bn, en) => (state.lang === 'en' ? en : bn);
// The same for a [Bengali, English] pair.
export const trPair = (pair) => tr(pair[0], pair[1]);

// Dates in Bengali or British order; numbers with Bengali or Latin digits.
export const dateLocale = () => (state.lang === 'bn' ? 'bn-BD' : 'en-GB');
export const numberLocale = () => (state.lang === 'bn' ? 'bn-BD' : 'en-US');
