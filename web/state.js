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

// The host's meta reply, the document and its language are loaded while the sign-in form
// already takes input; whoever needs them first waits here. Rejects with the reason they
// could not be loaded.
let loading = null;
let failure = null; // why they could not be loaded

export function loadDocument() {
  loading = Promise.all([api.getMeta(), api.load()]).then(([meta, doc]) => {
    state.meta = meta;
    state.db = doc;
    state.lang = (doc.settings && doc.settings.language) || 'bn';
  });
  loading.catch((err) => (failure = err));
  return loading;
}

export const loadFailure = () => failure;

export function documentLoaded() {
  return loading || loadDocument();
}

export function uid() {
  return Date.now().toString(36) + Math.random().toString(36).slice(2, 8);
}

export function nowIso() {
  return new Date().toISOString();
}
