// The host backend (desktop mode): the host's routes on this origin. Every call throws on
// failure with the host's reason.
import { normalize, settingsFromText } from '../core/document.js';
import { hostErrorIn } from '../core/host-errors.js';
import { isRecord } from '../core/text.js';
import { hostSave } from '../doc/docjson.js';
import { readDocument } from '../doc/docread.js';
import { DOCUMENT_URL } from '../doc/early-read.js';
import { downloadCsv } from '../ui/csv.js';
import { ATTACHMENT_ACCEPT, demoSeed, downloadFile, downloadJson, notFound, openDemoSample, pickFile } from './files.js';

// The host's error texts in the page's language, fetched when the first error is shown.
let errorTexts = null;
async function inPageLanguage(reason) {
  const lang = document.documentElement.lang;
  if (lang === 'en') return reason;
  errorTexts ||= fetch('/host-errors.json').then((r) => (r.ok ? r.json() : null)).catch(() => null);
  return hostErrorIn(lang, reason, await errorTexts);
}

// Turns a refused request into an error carrying the host's own explanation, in the page's
// language: the text of the reply, or its `error` when the reply is `{"error": "..."}`.
async function failOnStatus(res) {
  if (res.ok) return res;
  const text = await res.text().catch(() => '');
  let reason = text.trim();
  try {
    const reply = JSON.parse(reason);
    if (isRecord(reply) && typeof reply.error === 'string') reason = reply.error;
  } catch (_) {
    // Plain words already.
  }
  throw new Error(reason ? await inPageLanguage(reason) : 'HTTP ' + res.status);
}

async function fetchJSON(url, init) {
  const res = await failOnStatus(await fetch(url, init));
  if (res.status === 204) return null;
  return res.json();
}

// `body` is JSON made already: a string, or a Blob holding it. `post` leaves the reply's
// status to the caller; postJson fails on a refusal.
function post(url, body, headers = {}) {
  return fetch(url, { method: 'POST', headers: { 'Content-Type': 'application/json', ...headers }, body });
}

function postJson(url, body) {
  return post(url, body).then(failOnStatus);
}

function uploadForm(file, fields = {}) {
  const form = new FormData();
  form.append('file', file, file.name);
  for (const [key, value] of Object.entries(fields)) if (value) form.append(key, value);
  return form;
}

// The version of the data file a reply is of (see hostSave).
const VERSION = 'X-Document-Version';

const draftUrl = (deedId) => '/api/draft?deed=' + encodeURIComponent(String(deedId));

// A reply that brings a whole document (restore, demo reset) has it repaired like a load.
const withDocument = (reply) => Object.assign({}, reply, { ok: true, data: normalize(reply && reply.data) });

export const hostBackend = {
  isDesktop: true,

  getMeta: () => fetchJSON('/api/meta'),

  // Read by a worker and parsed in pieces, so the page stays responsive while an office's
  // large document comes in. `onFigures({ figures, settings })`, when given, has the
  // dashboard's figures and the repaired settings before the document is parsed;
  // `onStale()`, when those figures turn out not to be the document's (see readDocument).
  async load({ onFigures, onStale } = {}) {
    const early = onFigures && ((e) => onFigures({ figures: e.figures, settings: settingsFromText(e.settings) }));
    const doc = await readDocument(DOCUMENT_URL, { onFigures: early, onStale });
    return normalize(doc === null ? demoSeed() : doc);
  },

  // A save the host refuses is a failure, never a silent loss of the user's change.
  // `tracked`: every change to the document's records has been said to the page's cache
  // of its JSON (docjson.js; persist does). The body is then made from that cache and
  // holds only the members changed since the version of the data file last read or
  // saved: the host takes the others from that version. If the file has changed since
  // (another window saved, a restore), the host refuses that, and the whole document goes.
  async save(d, { tracked = false } = {}) {
    const doc = normalize(d);
    if (!tracked) {
      await postJson('/api/state', JSON.stringify(doc));
      return { ok: true };
    }
    const save = await hostSave(doc);
    const changed = save.kept.length
      ? await post('/api/state', save.changed(), { [VERSION]: save.version, 'X-Kept-Members': save.kept.join(',') })
      : null;
    const res = changed && changed.status !== 409 ? await failOnStatus(changed) : await postJson('/api/state', save.whole());
    save.saved(res.headers.get(VERSION));
    return { ok: true };
  },

  backup: () => fetchJSON('/api/backup', { method: 'POST' }),

  // `options.beforeUpload`, when given, runs (and is awaited) once a file is chosen.
  async restoreDialog(options) {
    const file = await pickFile('.json,.zip,application/json,application/zip', options && options.beforeUpload);
    if (!file) return null;
    return withDocument(await fetchJSON('/api/restore', { method: 'POST', body: uploadForm(file) }));
  },

  // The backup folder: its archives newest first, restoring one by name, the policy of
  // automatic backups, and how far a running backup or restore has come.
  async listBackups() {
    const reply = await fetchJSON('/api/backups');
    return (reply && reply.backups) || [];
  },

  // `place` is where the archive is taken from: "main" (the backup folder) or "second".
  async restoreBackup(name, place = 'main') {
    const res = await postJson('/api/backups/restore', JSON.stringify({ name: String(name), place }));
    return withDocument(await res.json());
  },

  getBackupPolicy: () => fetchJSON('/api/backup-policy'),

  async setBackupPolicy(policy) {
    return (await postJson('/api/backup-policy', JSON.stringify(policy))).json();
  },

  progress: () => fetchJSON('/api/progress'),

  // The second backup place (a folder off the data's disk that every backup is copied
  // to): its state, setting its folder or reminder days, and choosing the folder with the
  // system's dialog (null when the user cancelled).
  getBackupPlace: () => fetchJSON('/api/backup-place'),

  async setBackupPlace(fields) {
    return (await postJson('/api/backup-place', JSON.stringify(fields))).json();
  },

  async chooseBackupPlace() {
    const reply = await fetchJSON('/api/backup-place/choose', { method: 'POST' });
    return reply && reply.chosen ? reply : null;
  },

  async addAttachment(info) {
    const title = info && typeof info.title === 'string' ? info.title : '';
    const file = await pickFile(ATTACHMENT_ACCEPT);
    if (!file) return null;
    return fetchJSON('/api/attachment', { method: 'POST', body: uploadForm(file, { title }) });
  },

  async openAttachment(p) {
    const path = p ? String(p) : '';
    if (path.startsWith('demo:')) return openDemoSample(path);
    if (!path) throw notFound();
    // Asked first, so that a missing file is reported here rather than as a page.
    const url = '/api/attachment/open?token=' + encodeURIComponent(path);
    const res = await fetch(url, { method: 'HEAD' });
    if (res.status === 404) throw notFound();
    await failOnStatus(res);
    window.open(url, '_blank');
    return { ok: true };
  },

  async removeAttachment(p) {
    const path = String(p === undefined || p === null ? '' : p);
    await failOnStatus(await fetch('/api/attachment?token=' + encodeURIComponent(path), { method: 'DELETE' }));
    return { ok: true };
  },

  exportCsv: downloadCsv,
  exportJson: downloadJson,
  downloadFile,
  resetDemo: () => fetchJSON('/api/reset-demo', { method: 'POST' }),

  // A deed's draft: the stored object, or null when the deed has none.
  async loadDraft(deedId) {
    const res = await fetch(draftUrl(deedId));
    if (res.status === 404) return null;
    return (await failOnStatus(res)).json();
  },

  async saveDraft(deedId, draft) {
    await postJson(draftUrl(deedId), JSON.stringify(draft));
  },

  async deleteDraft(deedId) {
    await failOnStatus(await fetch(draftUrl(deedId), { method: 'DELETE' }));
  },

  // Only the browser's storage is shared between tabs.
  watchOtherTabs() {},

  async openUserData() {
    await fetchJSON('/api/open-data', { method: 'POST' });
    return { ok: true };
  },
};
