// The document's compact JSON in chunks of records, so that a save serializes only what
// changed, and each record's search text. The body a save posts is what features keep at
// its head (see keepAhead), then exactly JSON.stringify of the document: the same keys in
// the same order, the same escapes.
//
// What is kept of a record is remembered by the record object. Adding a record, removing
// one or replacing it with a new object needs nothing; code that changes a record in place
// must say so with recordChanged(record) (persist() does it for the record it names).
// Only the search texts stay on the page's heap beside the records: a chunk's JSON is
// kept in a Blob, and a record's own JSON is made when its chunk is made again.

import { searchKey } from '../core/text.js';

const lowerText = new WeakMap(); // record object -> its JSON in lower case, for searching
const changedAt = new WeakMap(); // record object -> the count of changes at its last change
let changes = 0; // changes to records said so far

// A value where JSON.stringify would write nothing is written as null inside an array.
function elementJson(value) {
  const text = JSON.stringify(value);
  return text === undefined ? 'null' : text;
}

// Objects and lists have what is made of them kept; other values are written afresh
// (they are short).
function isObject(value) {
  return value !== null && typeof value === 'object';
}

function unchangedSince(record, count) {
  return !isObject(record) || (changedAt.get(record) || 0) <= count;
}

// The text a list filter or the global search looks in: the record's JSON in lower case and
// in the one form both spellings of য় and ড় share (as searchKey makes the query), so that
// field names, ids and timestamps are found as well as the values.
export function searchText(record) {
  if (!isObject(record)) return searchKey(elementJson(record));
  let text = lowerText.get(record);
  if (text === undefined) {
    text = searchKey(elementJson(record));
    lowerText.set(record, text);
  }
  return text;
}

export function recordChanged(record) {
  if (!isObject(record)) return;
  lowerText.delete(record);
  changedAt.set(record, ++changes);
}

// The records of every collection whose id is `id` are marked as changed.
export function recordIdChanged(doc, id) {
  if (!id || !isObject(doc)) return;
  for (const value of Object.values(doc)) {
    if (!Array.isArray(value)) continue;
    for (const r of value) if (isObject(r) && r.id === id) recordChanged(r);
  }
}

// ---- made elsewhere ------------------------------------------------------------------
// The document reader's worker makes search texts and chunks from the records as they were
// loaded. Whatever it sends is kept unless the record has changed since: `asOf` is
// recordsAsOf() taken when the records were loaded.

export const recordsAsOf = () => changes;

// Whether `list` still holds exactly the records `refs`, none of them changed since `asOf`
// (a recordsAsOf() reading): what was made of them then may still be used.
export function sameRecordsSince(refs, list, asOf) {
  return chunkIsCurrent({ refs, madeAt: asOf }, list, 0, list.length);
}

export function keepSearchText(record, text, asOf) {
  if (isObject(record) && unchangedSince(record, asOf) && !lowerText.has(record)) lowerText.set(record, text);
}

// Chunk k of collection `key` (see below), made of the records `refs`. It is checked like
// any kept chunk before a save uses it.
export function keepChunk(key, k, refs, blob, asOf) {
  let chunks = collections.get(key);
  if (!chunks) collections.set(key, (chunks = []));
  chunks[k] = { refs, blob, madeAt: asOf };
}

// ---- time slicing ------------------------------------------------------------------
// Long work runs in slices of about SLICE_MS, giving input its turn between them. A save
// the user waits for comes back first after each turn (a continuation); the preparation
// after start runs in the background, after anything else the page has to do, so that
// signing in and drawing the first page do not wait behind it.

const SLICE_MS = 12;
let sliceEnd = 0; // when the running slice should give way

// Input waiting to be handled ends the slice at once, where the browser can tell.
const scheduling = globalThis.navigator && navigator.scheduling;
const inputPending =
  scheduling && typeof scheduling.isInputPending === 'function' ? () => scheduling.isInputPending() : () => false;

function sliceIsUsedUp() {
  return performance.now() > sliceEnd || inputPending();
}

// Background work waits for the page's idle periods and takes no more of one than it
// leaves (nor more than a slice); a page never idle still lets it on after IDLE_WAIT_MS,
// a short slice at a time.
const IDLE_WAIT_MS = 1000;
const SHORTEST_SLICE_MS = 4;

// Settles at the page's next idle period (or after IDLE_WAIT_MS), with the time it leaves.
export function nextIdlePeriod() {
  return new Promise((resolve) => requestIdleCallback((idle) => resolve(idle.timeRemaining()), { timeout: IDLE_WAIT_MS }));
}

async function giveWay(background) {
  const tasks = globalThis.scheduler;
  if (background && typeof globalThis.requestIdleCallback === 'function') {
    const left = await nextIdlePeriod();
    sliceEnd = performance.now() + Math.max(SHORTEST_SLICE_MS, Math.min(SLICE_MS, left));
    return;
  }
  if (background && tasks && typeof tasks.postTask === 'function') {
    await tasks.postTask(() => {}, { priority: 'background' });
  } else if (!background && tasks && typeof tasks.yield === 'function') await tasks.yield();
  else await new Promise((resolve) => setTimeout(resolve, 0));
  sliceEnd = performance.now() + SLICE_MS;
}

// Calls `step(i)` for i in [0, count), giving way whenever the slice is used up.
async function sliced(count, step, background) {
  for (let i = 0; i < count; i++) {
    step(i);
    if ((i & 63) === 63 && sliceIsUsedUp()) await giveWay(background);
  }
}

// ---- collections -------------------------------------------------------------------
// Each array of the document is written as chunks of CHUNK records, counted from its end:
// new records and audit entries go to the front, so adding one remakes only the first
// chunk, and changing a record remakes only the chunk that holds it. A chunk keeps the
// records it was made of and the count of changes when it was made; it is made again when
// the list holds other records there or one of them has changed since.

const CHUNK = 500;
const collections = new Map(); // key -> chunks by position from the end: { refs, blob, madeAt }

function chunkIsCurrent(chunk, list, from, to) {
  if (!chunk || chunk.refs.length !== to - from) return false;
  const { refs, madeAt } = chunk;
  for (let i = 0; i < refs.length; i++) {
    const r = list[from + i];
    if (r !== refs[i] || !unchangedSince(r, madeAt)) return false;
  }
  return true;
}

async function collectionChunks(key, current, background) {
  // The records as they are now: an edit while this gives way for input must not shift
  // the chunks made after it against those made before.
  const list = current.slice();
  const old = collections.get(key) || [];
  const chunks = [];
  const n = list.length;
  for (let k = 0; k * CHUNK < n; k++) {
    // Checking the kept chunks and putting them together costs time too: a document of
    // many collections would otherwise hold the page for one long task at every save.
    if (sliceIsUsedUp()) await giveWay(background);
    const from = Math.max(0, n - (k + 1) * CHUNK);
    const to = n - k * CHUNK;
    if (chunkIsCurrent(old[k], list, from, to)) {
      chunks.push(old[k]);
      continue;
    }
    const refs = list.slice(from, to);
    // A change made while this gives way counts as after the chunk: it is made again.
    const madeAt = changes;
    const texts = new Array(refs.length);
    await sliced(refs.length, (i) => {
      texts[i] = elementJson(refs[i]);
    }, background);
    chunks.push({ refs, blob: new Blob([texts.join(',')]), madeAt });
  }
  collections.set(key, chunks);
  return chunks;
}

// The JSON of a list made of `chunks`, as the parts of a Blob.
function listParts(chunks) {
  const parts = ['['];
  for (let k = chunks.length - 1; k >= 0; k--) parts.push(chunks[k].blob, k ? ',' : ']');
  if (!chunks.length) parts.push(']');
  return parts;
}

// ---- the document's head -----------------------------------------------------------
// What a feature keeps at the head of the stored document: made afresh at each save, from
// the document as it then is, and written before its members, so that a reader can use it
// before the rest of the text is in. It is no member of the document the page holds (its
// reader leaves it out). `make(doc)` is a generator that yields where it may give way and
// returns the value.
const heads = new Map(); // key -> make

export function keepAhead(key, make) {
  heads.set(key, make);
}

async function stepped(steps, background) {
  for (;;) {
    const step = steps.next();
    if (step.done) return step.value;
    if (sliceIsUsedUp()) await giveWay(background);
  }
}

// The members of `doc` as [key, JSON as a string or the parts of a Blob, what it is made
// of], in its order. A list is made of its chunks (the same objects while its records are
// unchanged), any other value of its JSON.
async function documentMembers(doc, background) {
  const members = [];
  for (const key of Object.keys(doc)) {
    if (heads.has(key)) continue; // a stale copy read back with a whole document
    const value = doc[key];
    if (Array.isArray(value)) {
      const chunks = await collectionChunks(key, value, background);
      members.push([key, listParts(chunks), chunks]);
      continue;
    }
    const json = JSON.stringify(value);
    if (json === undefined) continue; // undefined, a function: left out, as JSON.stringify does
    members.push([key, json, json]);
  }
  for (const key of collections.keys()) if (!Array.isArray(doc[key])) collections.delete(key);
  return members;
}

// The head's members and then the document's; what the head is made of is null (it is
// made afresh at every save).
async function bodyMembers(doc, { background = false, ahead = true } = {}) {
  // A save soon after start waits for the chunks the reader is making off the page's
  // thread rather than make them all again here.
  await chunksElsewhere;
  const members = [];
  for (const [key, make] of ahead ? heads : []) {
    const json = JSON.stringify(await stepped(make(doc), background));
    if (json !== undefined) members.push([key, json, null]);
  }
  members.push(...(await documentMembers(doc, background)));
  return members;
}

// The members as one JSON object; each member named in `kept` is written as 0. One Blob
// of all the pieces: every Blob made costs the page's thread a request to the browser.
function bodyOf(members, kept = new Set()) {
  const parts = ['{'];
  members.forEach(([key, json], i) => {
    parts.push((i ? ',' : '') + JSON.stringify(key) + ':');
    if (kept.has(key)) parts.push('0');
    else if (typeof json === 'string') parts.push(json);
    else parts.push(...json);
  });
  parts.push('}');
  return new Blob(parts, { type: 'application/json' });
}

// The document's compact JSON as a Blob: its head, then exactly what JSON.stringify(doc)
// writes inside the outer braces. Arrays come from the collection cache; every other value
// is small and written afresh. `background`: made ahead of need, after anything else the
// page has to do. `ahead`: false for the document alone, exactly JSON.stringify(doc) (a
// copy to compare with or put back later, when the head would be made afresh).
export async function documentBlob(doc, options) {
  return bodyOf(await bodyMembers(doc, options));
}

// ---- what the host holds -------------------------------------------------------------
// The version of the host's data file this page last read or saved, and what each of its
// members was made of: a save need send only the members made otherwise now. Null while
// unknown (the browser's own storage, a host that did not say).
let held = null; // { version, made: Map key -> chunks | JSON }

// Only members with such names are ever left to the host (it takes no others).
const PLAIN_NAME = /^[A-Za-z0-9_]+$/;

function madeAlike(a, b) {
  if (typeof a === 'string' || typeof b === 'string') return a === b;
  return a.length === b.length && a.every((chunk, k) => chunk === b[k]);
}

// The document as the reader read it from the host's version `version`: `lists` as
// [key, records as loaded], whose chunks the reader has sent (keepChunk), and `values`
// as key -> JSON for every other member.
export function readFromHost(version, lists, values) {
  const made = new Map(values);
  for (const [key, loaded] of lists) {
    const chunks = collections.get(key) || [];
    const count = Math.ceil(loaded.length / CHUNK);
    if (chunks.length === count && Array.from(chunks, Boolean).every(Boolean)) made.set(key, chunks.slice());
  }
  held = version ? { version, made } : null;
}

// A save of `doc` to the host: `kept`, the members the host's version `version` holds
// as they are now; `changed()`, the body with those written as 0; `whole()`, the whole
// body; and `saved(version)`, to be called with the version the host answers a save
// of either with.
export async function hostSave(doc) {
  const members = await bodyMembers(doc);
  const was = held;
  const kept = was
    ? members.filter(([key, , made]) => made !== null && PLAIN_NAME.test(key) && was.made.has(key) && madeAlike(was.made.get(key), made)).map(([key]) => key)
    : [];
  return {
    version: was && was.version,
    kept,
    changed: () => bodyOf(members, new Set(kept)),
    whole: () => bodyOf(members),
    saved(version) {
      held = version ? { version, made: new Map(members.filter(([, , made]) => made !== null).map(([key, , made]) => [key, made])) } : null;
    },
  };
}

// Makes every record's search text and the chunks of a save ahead of need, in slices of
// the page's idle time, so that the first save and the first search after start do not pay
// for the whole document at once. What the document reader is making is waited for and not
// made twice. Last, a save's whole body is made once and dropped: the first save then finds
// every chunk made and the code that makes it already run.
let preparation = Promise.resolve();
let madeElsewhere = Promise.resolve();
let chunksElsewhere = Promise.resolve();

let holdElsewhere = () => {};

// `promise` settles when the document reader has made all it makes; `chunks` once it has
// sent the save's chunks, which it makes first. `hold(on)` asks the reader to wait (true)
// or go on (false).
export function preparedElsewhere(promise, chunks, hold = () => {}) {
  madeElsewhere = promise.catch(() => {}); // what it failed to make is made here
  chunksElsewhere = chunks.catch(() => {});
  holdElsewhere = hold;
}

// While a save runs (`on`), the reader's work that no save needs waits: the save has the
// machine's time, and the page's thread is not handed the reader's messages meanwhile.
export function holdBackgroundWork(on) {
  holdElsewhere(on);
}

export function prepare(doc) {
  preparation = (async () => {
    await madeElsewhere;
    for (const value of Object.values(doc)) {
      if (!Array.isArray(value)) continue;
      await sliced(value.length, (i) => searchText(value[i]), true);
    }
    await documentBlob(doc, { background: true });
  })();
  return preparation;
}

// Settles when the latest preparation has finished.
export function prepared() {
  return preparation;
}
