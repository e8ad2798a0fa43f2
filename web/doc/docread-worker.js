// Reads the stored document away from the page's thread. A document of an office's many
// years is tens of MiB: parsed whole on the page it would hold the window for seconds.
// Here its text is fetched and outlined (where each member and each record of a
// collection begins and ends) and sent to the page in pieces it parses one at a time
// between other work. The dashboard's figures go first, so that the first page waits
// neither for the document nor for the page's thread: from the first page a save stored
// at the text's head (first-page.js) as soon as those first bytes are in, or else, once
// the text is outlined, from the collections they read and what the outline counts of
// the others. Asked to go on once the page has the document, it then makes what the page
// would otherwise make in the background: each record's search text and the
// collections' JSON chunks of a save; and it says whether the stored first page was
// the one the records make.
import { earlyFromFirstPage, FIRST_PAGE_KEY, firstPageHolds } from './first-page.js';
import { listText, members, valueText } from './json-pieces.js';
import { isRecord, searchKey } from '../core/text.js';
import { dashboardFigures } from '../core/dashboard-figures.js';
import { localDay } from '../core/dates.js';

const PIECE_BYTES = 256 * 1024; // the page parses this much text in one turn
const CHUNK = 500; // records per chunk of a save, counted from a collection's end (docjson.js)

let bytes = null; // the document's text, kept until its chunks are made
const outlined = []; // its members as far as they are outlined
let firstPage = null; // the first page stored at the document's head, while it is checked
let settingsText = null; // the text of the document's settings (null: none)
let last = null; // key -> its last member: a repeated key counts with its last value
let writtenBySave = false; // whether the text begins with the head a save writes
const decoder = new TextDecoder();

// The head a save writes before the document's members: `{"firstPage":` in compact JSON.
const HEAD = new TextEncoder().encode('{' + JSON.stringify(FIRST_PAGE_KEY) + ':');
const HEAD_MOST = 4 * 1024 * 1024; // a first page is far smaller; past this it is not looked for

// The first page stored at the head of the text `prefix` begins: its value, null when
// the text has none there, or undefined when more of the text is needed to tell.
function storedFirstPage(prefix) {
  const n = Math.min(prefix.length, HEAD.length);
  for (let i = 0; i < n; i++) if (prefix[i] !== HEAD[i]) return null;
  const first = members(prefix).next().value;
  if (!first) return prefix.length < HEAD_MOST ? undefined : null;
  try {
    return JSON.parse(valueText(prefix, first));
  } catch (_) {
    return null;
  }
}

// The body of `res` as one array of bytes. Once its head is in, `onHead(prefix)` is asked
// whether it was enough (true) or more is needed (false).
async function readBody(res, onHead) {
  const reader = res.body.getReader();
  const pieces = [];
  let size = 0;
  let headDone = false;
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    pieces.push(value);
    size += value.length;
    if (!headDone) headDone = onHead(pieces.length === 1 ? value : joined(pieces, size));
  }
  return joined(pieces, size);
}

function joined(pieces, size) {
  if (pieces.length === 1) return pieces[0];
  const all = new Uint8Array(size);
  let at = 0;
  for (const piece of pieces) {
    all.set(piece, at);
    at += piece.length;
  }
  pieces.splice(0, pieces.length, all);
  return all;
}

// Reads the document at `url` and sends it on, with the figures as of `now` (the page's
// time, in ms).
async function read(url, now) {
  const res = await fetch(url, { credentials: 'same-origin' });
  if (!res.ok) {
    const text = await res.text().catch(() => '');
    throw new Error(text || 'HTTP ' + res.status);
  }
  if (res.status === 204) {
    postMessage({ type: 'empty' });
    return;
  }
  // Which version of the data file this is, when the host can tell: a save may then send
  // only the members changed since (docjson.js).
  postMessage({ type: 'version', version: res.headers.get('X-Document-Version') });
  const today = localDay(new Date(now));
  let sentAhead = false;
  bytes = await readBody(res, (prefix) => {
    const stored = storedFirstPage(prefix);
    if (stored === undefined) return false;
    writtenBySave = stored !== null;
    const early = stored && earlyFromFirstPage(stored, today);
    if (early) {
      firstPage = stored;
      sentAhead = true;
      postMessage({ type: 'ahead', ...early });
    }
    return true;
  });
  last = new Map();
  for (const m of members(bytes)) {
    if (!m) {
      // Not plainly an object: parsed whole, which says what is wrong with it. What was
      // sent so far is dropped by the page.
      postMessage({ type: 'whole', value: JSON.parse(new TextDecoder().decode(bytes)) });
      return;
    }
    if (m.key === FIRST_PAGE_KEY) continue; // no member of the document
    const index = outlined.push(m) - 1;
    last.set(m.key, m);
    if (m.key === 'settings') settingsText = m.list ? null : valueText(bytes, m);
    if (m.list) postMessage({ type: 'list', index, key: m.key });
    else postMessage({ type: 'value', index, key: m.key, text: valueText(bytes, m) });
  }
  if (!sentAhead) {
    postMessage({ type: 'ahead', figures: dashboardFigures(outlineSource(), today), settings: settingsText });
  }
  outlined.forEach((m, index) => m.list && sendPieces(index, m.list));
  postMessage({ type: 'done' });
}

function sendPieces(index, list) {
  const { starts, ends } = list;
  for (let from = 0; from < starts.length; ) {
    let to = from + 1;
    while (to < starts.length && ends[to] - starts[from] < PIECE_BYTES) to++;
    postMessage({ type: 'piece', index, text: listText(bytes, list, from, to) });
    from = to;
  }
}

// The document as the dashboard's figures read it (see documentSource), from its outline:
// the collections they read whole parsed here, and of the others only how many records
// there are (an element is a record exactly when its text is an object) and the first few.
function outlineSource() {
  const OPEN_OBJECT = 0x7b;
  const listOf = (collection) => (last.has(collection) ? last.get(collection).list : null);
  const recordPlaces = (list) => (list ? list.starts.flatMap((start, i) => (bytes[start] === OPEN_OBJECT ? [i] : [])) : []);
  return {
    records: (collection) => {
      const list = listOf(collection);
      return list ? JSON.parse(listText(bytes, list, 0, list.starts.length)).filter(isRecord) : [];
    },
    count: (collection) => recordPlaces(listOf(collection)).length,
    first: (collection, n) => {
      const list = listOf(collection);
      return recordPlaces(list).slice(0, n).map((i) => JSON.parse(listText(bytes, list, i, i + 1))[0]);
    },
  };
}

// Each chunk of each list as a save writes it, then the search texts of its records. A
// text a save wrote (it begins with the save's head) is JSON.stringify's own output, which
// parsed and written again gives the same text: its chunks are first sent as the stored
// bytes, ready at once for the page's first save. Any other text (an older version's, the
// demo's, a restored one) has its chunks made by parsing each record and writing it again.
async function prepareChunks() {
  const forEachChunk = (make) =>
    outlined.forEach((m, index) => {
      if (!m.list) return;
      const n = m.list.starts.length;
      for (let k = 0; k * CHUNK < n; k++) make(m.list, index, k, Math.max(0, n - (k + 1) * CHUNK), n - k * CHUNK);
    });
  const rawText = (list, from, to) => bytes.subarray(list.starts[from], list.ends[to - 1]);
  if (writtenBySave) {
    forEachChunk((list, index, k, from, to) => {
      postMessage({ type: 'chunk', index, k, from, count: to - from, blob: new Blob([rawText(list, from, to)]) });
    });
    postMessage({ type: 'chunks made' });
    chunksSent = true;
  }
  // Each record parsed and written again, for its search text; a chunk whose stored text
  // was not what JSON.stringify writes (a file made by hand with the save's head) is sent
  // again as written, so that later saves write it so. Between chunks the page may ask
  // this work to wait while it saves (see hold).
  const jobs = [];
  forEachChunk((...chunk) => jobs.push(chunk));
  for (const [list, index, k, from, to] of jobs) {
    await turn();
    const texts = JSON.parse(listText(bytes, list, from, to)).map((r) => JSON.stringify(r));
    const joined = texts.join(',');
    if (!writtenBySave || joined !== decoder.decode(rawText(list, from, to))) {
      postMessage({ type: 'chunk', index, k, from, count: to - from, blob: new Blob([joined]) });
    }
    postMessage({ type: 'search', index, from, search: texts.map(searchKey) });
  }
  if (!writtenBySave) postMessage({ type: 'chunks made' });
  // The first page was drawn from what the save stored; the records now say whether it stands.
  if (firstPage && !firstPageHolds(firstPage, outlineSource(), settingsText === null ? null : JSON.parse(settingsText))) {
    postMessage({ type: 'stale' });
  }
  bytes = null;
  postMessage({ type: 'prepared' });
}

// While the page saves, what it waits for is the save: the work of the search texts
// waits between chunks until the page says to go on. A message to this worker's own port
// lets the page's messages in between chunks without the delay of a timer.
let held = null; // { promise, release } while the page saves
let chunksSent = false;
const nextTurn = new MessageChannel();
const turns = [];
nextTurn.port1.onmessage = () => turns.shift()();
async function turn() {
  await new Promise((resolve) => {
    turns.push(resolve);
    nextTurn.port2.postMessage(null);
  });
  // A save waits for the chunks: only once they are sent may this work wait for it.
  while (held && chunksSent) await held.promise;
}

function hold(on) {
  if (on && !held) {
    let release;
    held = { promise: new Promise((resolve) => (release = resolve)) };
    held.release = release;
  } else if (!on && held) {
    held.release();
    held = null;
  }
}

self.onmessage = (e) => {
  if (e.data.type === 'hold') return hold(e.data.on);
  const job = e.data.type === 'read' ? () => read(e.data.url, e.data.now) : prepareChunks;
  Promise.resolve()
    .then(job)
    .catch((err) => postMessage({ type: 'failed', message: err && err.message ? err.message : String(err) }));
};
