// The state every page reads and changes in place: the document, the bridge's meta reply,
// the page shown and the language.
import { api } from './bridge.js';
import { isRecord } from './lib/text.js';

export { api };

export const state = {
  db: null, // the database document, changed in place by every page
  meta: {}, // the bridge's getMeta reply, read once at start
  current: 'dashboard',
  lang: 'bn',
};

// The records of a collection, leaving out what is no record (see isRecord).
export function recordsOf(collection) {
  const list = state.db[collection];
  return Array.isArray(list) ? list.filter(isRecord) : [];
}

export function uid() {
  return Date.now().toString(36) + Math.random().toString(36).slice(2, 8);
}

export function nowIso() {
  return new Date().toISOString();
}
