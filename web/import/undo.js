// An import is one step the office can take back: a backup is taken before it (the host's
// backup folder on the desktop; in browser mode a copy kept in the browser's IndexedDB),
// and right after it the document can be put back exactly as it was, as long as nothing
// else has changed it since.
import { documentBlob } from '../docjson.js';
import { t } from '../i18n.js';
import { persist, savesSettled } from '../saving.js';
import { api, state } from '../state.js';

const SNAPSHOT_DB = 'zarto_kelpin_import_v1';
const SNAPSHOT_STORE = 'snapshots';

// The document around the last import, as the Blobs of its JSON a save posts (made from
// the per-record cache in slices, so a large document does not hold the page).
let last = null; // { module, before, after }

function storeSnapshot(text) {
  return new Promise((resolve, reject) => {
    const req = indexedDB.open(SNAPSHOT_DB, 1);
    req.onupgradeneeded = () => req.result.createObjectStore(SNAPSHOT_STORE);
    req.onerror = () => reject(req.error);
    req.onsuccess = () => {
      const db = req.result;
      const tx = db.transaction(SNAPSHOT_STORE, 'readwrite');
      tx.objectStore(SNAPSHOT_STORE).put(text, 'before-import');
      tx.oncomplete = () => {
        db.close();
        resolve();
      };
      tx.onerror = tx.onabort = () => {
        db.close();
        reject(tx.error);
      };
    };
  });
}

// The document as it stands, to put back if the import is undone or fails: without what a
// save keeps at its head, which is made afresh when it is put back.
export const snapshot = () => documentBlob(state.db, { ahead: false });

// The backup before an import; an import whose backup fails does not start.
export async function backupBefore(before) {
  if (api.isDesktop) await api.backup();
  else await storeSnapshot(await before.text());
}

export async function rememberImport(module, before) {
  last = { module, before, after: await snapshot() };
}

export const canUndo = (module) => last !== null && last.module === module;

export function forgetImport() {
  last = null;
}

export async function undoImport(module) {
  await savesSettled();
  if (!canUndo(module)) return false;
  const { before, after } = last;
  if ((await (await snapshot()).text()) !== (await after.text())) {
    last = null;
    throw new Error(t('ইমপোর্টের পরে তথ্য বদলানো হয়েছে; ইমপোর্ট আর ফিরিয়ে নেওয়া যাবে না'));
  }
  state.db = JSON.parse(await before.text());
  try {
    await persist('', module, '', '');
  } catch (err) {
    // The stored document is still the imported one: the page shows that one too.
    state.db = JSON.parse(await after.text());
    throw err;
  }
  last = null;
  return true;
}
