// Reading the stored document without holding the page: a worker fetches and outlines it
// and the page parses it piece by piece, one piece per background task, so the sign-in
// form takes input while an office's tens of MiB come in. The worker works the dashboard's
// figures out before it sends the pieces, so the first page need not wait for the
// document, nor its making hold the page's thread. Once the page has it the worker
// goes on to make the search texts and save chunks (docjson.js), which the page would
// otherwise make on its own thread.
import { keepChunk, keepSearchText, preparedElsewhere, readFromHost, recordsAsOf } from './docjson.js';
import { startReader, takeStartedReader } from './early-read.js';

// Defines the member as JSON.parse would: a key such as "__proto__" is an own member, not
// the object's prototype, and a repeated key keeps its first place with its last value.
function setMember(doc, key, value) {
  Object.defineProperty(doc, key, { value, writable: true, enumerable: true, configurable: true });
}

function inBackground(job) {
  const tasks = globalThis.scheduler;
  if (tasks && typeof tasks.postTask === 'function') tasks.postTask(job, { priority: 'background' });
  else setTimeout(job, 0);
}

// The document at `url`; null when the host holds none. Rejects with the reason when it
// cannot be read or parsed. `onFigures({ figures, settings })` is called with the
// dashboard's figures and the settings' text as soon as the reader has worked them out,
// before the document's pieces. `onStale()` is called when those figures came from a
// first page stored with the document that its records, read afterwards, do not bear out.
export function readDocument(url, { onFigures = () => {}, onStale = () => {} } = {}) {
  const started = takeStartedReader(url);
  const worker = started ? started.worker : startReader(url);
  const lists = []; // by member index: the list as read, its key, and the records as loaded
  const doc = {};
  let version = null; // of the data file read, when the host says
  const valueJson = new Map(); // key -> the JSON of each member other than a list, as read
  let asOf = 0;
  let settlePreparation;
  const preparation = new Promise((resolve, reject) => (settlePreparation = { resolve, reject }));
  // The chunks come first, the search texts after them: a save waits for the chunks alone.
  let settleChunks;
  const chunks = new Promise((resolve) => (settleChunks = resolve));
  preparation.then(settleChunks, settleChunks);

  const reading = new Promise((resolve, reject) => {
    let failed = false;
    const fail = (err) => {
      failed = true;
      worker.terminate();
      reject(err);
      settlePreparation.reject(err);
    };
    // The pieces are parsed in the background, one per task, after whatever else the page
    // has to do (a sign-in, drawing the first page); the reader's other messages are handled
    // at once. `done` comes after the last piece.
    const parsing = [];
    let parsingNext = false;
    const parseNext = () => {
      parsingNext = false;
      if (failed) return;
      try {
        const step = parsing.shift();
        step();
      } catch (err) {
        fail(err);
        return;
      }
      if (parsing.length) scheduleParse();
    };
    const scheduleParse = () => {
      if (parsingNext) return;
      parsingNext = true;
      inBackground(parseNext);
    };
    const inTurn = (step) => {
      parsing.push(step);
      scheduleParse();
    };
    worker.onerror = (e) => fail(new Error(e.message || 'the document reader stopped'));
    worker.onmessage = ({ data }) => {
      try {
        switch (data.type) {
          case 'version':
            version = data.version;
            break;
          case 'value': {
            const value = JSON.parse(data.text);
            setMember(doc, data.key, value);
            valueJson.set(data.key, JSON.stringify(value));
            break;
          }
          case 'list': {
            const list = [];
            lists[data.index] = { key: data.key, list };
            setMember(doc, data.key, list);
            break;
          }
          case 'piece': {
            const { list } = lists[data.index];
            inTurn(() => {
              for (const r of JSON.parse(data.text)) list.push(r);
            });
            break;
          }
          case 'ahead':
            onFigures({ figures: data.figures, settings: data.settings });
            break;
          case 'done':
            inTurn(() => {
              // The records as loaded are what the worker's chunks are made of, whatever
              // the page adds or removes before they arrive.
              asOf = recordsAsOf();
              for (const entry of lists) if (entry) entry.loaded = entry.list.slice();
              resolve(doc);
              // At once: the reader's work is off the page's thread, and a save soon after
              // start waits for the chunks it sends first (each a short message).
              worker.postMessage({ type: 'prepare' });
            });
            break;
          case 'chunk': {
            const entry = lists[data.index];
            // A repeated key: only the list that stayed in the document counts.
            if (doc[entry.key] !== entry.list) break;
            keepChunk(entry.key, data.k, entry.loaded.slice(data.from, data.from + data.count), data.blob, asOf);
            break;
          }
          case 'chunks made': {
            // Before any save waiting for the chunks makes its own of the lists.
            const loaded = lists.filter((entry) => entry && doc[entry.key] === entry.list);
            readFromHost(version, loaded.map((entry) => [entry.key, entry.loaded]), valueJson);
            settleChunks();
            break;
          }
          case 'search': {
            const entry = lists[data.index];
            if (doc[entry.key] !== entry.list) break;
            data.search.forEach((text, i) => keepSearchText(entry.loaded[data.from + i], text, asOf));
            break;
          }
          case 'stale':
            onStale();
            break;
          case 'prepared':
            worker.terminate();
            settlePreparation.resolve();
            break;
          case 'empty':
            worker.terminate();
            settlePreparation.resolve();
            resolve(null);
            break;
          case 'whole':
            worker.terminate();
            settlePreparation.resolve();
            resolve(data.value);
            break;
          case 'failed':
            fail(new Error(data.message));
            break;
        }
      } catch (err) {
        fail(err);
      }
    };
    if (started) for (const data of started.sent) worker.onmessage({ data });
  });
  preparedElsewhere(preparation, chunks, (on) => worker.postMessage({ type: 'hold', on }));
  return reading;
}
