// Reads the stored document away from the page's thread. A document of an office's many
// years is tens of MiB: parsed whole on the page it would hold the window for seconds.
// Here its text is fetched and outlined (where each member and each record of a
// collection begins and ends) and sent to the page in pieces it parses one at a time
// between other work: first the collections the dashboard's figures read, then what the
// figures need of the others, then the rest, so the first page waits for the least. Asked
// to go on once the page has the document, it then makes what the page would otherwise
// make in the background: each record's search text and the collections' JSON chunks of a
// save.
import { listText, members, valueText } from './lib/json-pieces.js';
import { searchKey } from './lib/text.js';
import { FIGURE_FIRST, FIGURE_RECORDS } from './figure-collections.js';

const PIECE_BYTES = 256 * 1024; // the page parses this much text in one turn
const CHUNK = 500; // records per chunk of a save, counted from a collection's end (docjson.js)

let bytes = null; // the document's text, kept until its chunks are made
const outlined = []; // its members as far as they are outlined

async function read(url) {
  const res = await fetch(url, { credentials: 'same-origin' });
  if (!res.ok) {
    const text = await res.text().catch(() => '');
    throw new Error(text || 'HTTP ' + res.status);
  }
  if (res.status === 204) {
    postMessage({ type: 'empty' });
    return;
  }
  bytes = new Uint8Array(await res.arrayBuffer());
  // Each member goes to the page as soon as it is outlined, while the next is scanned; of
  // the lists, those the dashboard's figures read whole come first, so that the page can
  // draw the dashboard before it has the rest.
  const later = [];
  const counted = new Map(); // collection -> its last member, for the figures' counts
  let settings = null; // the text of the settings
  for (const m of members(bytes)) {
    if (!m) {
      // Not plainly an object: parsed whole, which says what is wrong with it. What was
      // sent so far is dropped by the page.
      postMessage({ type: 'whole', value: JSON.parse(new TextDecoder().decode(bytes)) });
      return;
    }
    const index = outlined.push(m) - 1;
    if (Object.hasOwn(FIGURE_FIRST, m.key)) counted.set(m.key, m);
    if (m.key === 'settings') settings = m.list ? null : valueText(bytes, m);
    if (!m.list) {
      const text = valueText(bytes, m);
      postMessage({ type: 'value', index, key: m.key, text });
      continue;
    }
    postMessage({ type: 'list', index, key: m.key });
    if (FIGURE_RECORDS.includes(m.key)) sendPieces(index, m.list);
    else later.push(index);
  }
  postMessage({ type: 'ahead', ...countsAhead(counted), settings });
  for (const index of later) sendPieces(index, outlined[index].list);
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

// What the dashboard's figures need of the collections it only counts, read from the
// outline without parsing them: how many records each holds (an element is a record
// exactly when its text is an object) and the text of the first few records.
function countsAhead(counted) {
  const OPEN_OBJECT = 0x7b;
  const counts = {};
  const first = {};
  for (const [collection, n] of Object.entries(FIGURE_FIRST)) {
    const list = counted.has(collection) ? counted.get(collection).list : null;
    const records = list ? list.starts.flatMap((start, i) => (bytes[start] === OPEN_OBJECT ? [i] : [])) : [];
    counts[collection] = records.length;
    const texts = records.slice(0, n).map((i) => listText(bytes, list, i, i + 1).slice(1, -1));
    first[collection] = '[' + texts.join(',') + ']';
  }
  return { counts, first };
}

// Each chunk of each list as a save writes it, with the search texts of its records.
function prepareChunks() {
  outlined.forEach((m, index) => {
    if (!m.list) return;
    const n = m.list.starts.length;
    for (let k = 0; k * CHUNK < n; k++) {
      const from = Math.max(0, n - (k + 1) * CHUNK);
      const to = n - k * CHUNK;
      const texts = JSON.parse(listText(bytes, m.list, from, to)).map((r) => JSON.stringify(r));
      const search = texts.map(searchKey);
      postMessage({ type: 'chunk', index, k, from, search, blob: new Blob([texts.join(',')]) });
    }
  });
  bytes = null;
  postMessage({ type: 'prepared' });
}

self.onmessage = (e) => {
  const job = e.data.type === 'read' ? () => read(e.data.url) : prepareChunks;
  Promise.resolve()
    .then(job)
    .catch((err) => postMessage({ type: 'failed', message: err && err.message ? err.message : String(err) }));
};
