// Saving the document: one save in flight at a time, the audit entry of each change, and
// holding edits while the whole document is being replaced.
import { holdBackgroundWork, recordIdChanged } from '../doc/docjson.js';
import { $ } from '../ui/dom.js';
import { t } from './i18n.js';
import { getSession } from '../storage/index.js';
import { api, nowIso, state, uid } from './state.js';

function addAudit(action, module, label, id) {
  const session = getSession();
  state.db.audit.unshift({
    id: uid(),
    at: nowIso(),
    action,
    module,
    label: label || '',
    recordId: id || '',
    user: (session && session.name) || 'Local',
  });
  state.db.audit.splice(1000);
}

// Saving. One save is in flight at a time; changes made while it runs are written together
// by one following save of the document as it then stands, so an older copy can never land
// after a newer one. Each caller waits for the save that carries its change.
const saves = { running: null, next: null };

function deferred() {
  const d = {};
  d.promise = new Promise((resolve, reject) => Object.assign(d, { resolve, reject }));
  return d;
}

async function startSave() {
  const waiting = saves.next;
  saves.next = null;
  saves.running = waiting.promise;
  holdBackgroundWork(true);
  try {
    await api.save(state.db, { tracked: true });
    waiting.resolve();
  } catch (err) {
    waiting.reject(err);
  }
  holdBackgroundWork(false);
  // Before anyone waiting on this save resumes, so that they find the following one running.
  saves.running = null;
  if (saves.next) startSave();
}

function saveDocument() {
  if (saves.next) return saves.next.promise; // joins the save that follows the running one
  const waiting = deferred();
  saves.next = waiting;
  if (!saves.running) startSave();
  return waiting.promise;
}

// Resolves once no save is running or waiting, whatever their outcome.
export async function savesSettled() {
  while (saves.running) await saves.running.catch(() => {});
}

// Saves the document after a change. `id` names the record that changed, whose cached
// JSON is made again; a change in place to any other record must call recordChanged first.
export async function persist(action, module, label, id) {
  if (editsHeld) throw new Error(t('পুরো ডেটা প্রতিস্থাপন চলছে; শেষ হলে আবার চেষ্টা করুন'));
  if (action) addAudit(action, module, label, id);
  recordIdChanged(state.db, id);
  await saveDocument();
}

// While a restore or demo reset replaces the whole document the page takes no edits: the
// frame and any open window go inert under a cover that says what is happening. Saves
// already asked for are written first, so none of them lands after the new document.
let editsHeld = ''; // the cover's text while edits are held
let heldElements = [];

export async function holdEdits(label) {
  if (!editsHeld) {
    editsHeld = label;
    const cover = document.createElement('div');
    cover.id = 'busyCover';
    cover.className = 'busy-cover';
    cover.setAttribute('role', 'status');
    cover.setAttribute('aria-busy', 'true');
    cover.textContent = label;
    heldElements = Array.from(document.body.children).filter((el) => el.id !== 'toast' && !el.inert);
    for (const el of heldElements) el.inert = true;
    document.body.appendChild(cover);
  }
  await savesSettled();
}

export function releaseEdits() {
  if (!editsHeld) return;
  editsHeld = '';
  for (const el of heldElements) el.inert = false;
  heldElements = [];
  const cover = $('#busyCover');
  if (cover) cover.remove();
}

export const editsAreHeld = () => editsHeld !== '';
