// Reads a chosen spreadsheet off the page's thread: unpacking and parsing a workbook of
// thousands of rows would otherwise hold the page still. Answers { sheets } or
// { error, known } (known: a file refused with its reason).
import { state } from '../state.js';
import { ImportError, readFile } from './read.js';

self.onmessage = async (e) => {
  state.lang = e.data.lang;
  try {
    self.postMessage({ sheets: await readFile(e.data.file) });
  } catch (err) {
    self.postMessage({ error: err && err.message ? err.message : String(err), known: err instanceof ImportError });
  }
};
