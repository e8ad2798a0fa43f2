// The one door to storage. Desktop mode talks to the host on this origin; browser
// mode keeps the document in Local Storage and attached files in IndexedDB.
(function () {
  'use strict';

  // The demo seed document, byte for byte the host's copy (kept in step by
  // tools/sync_seed.mjs). It is parsed afresh for every caller, so nobody shares it.
  const DEMO_SEED_TEXT = /* demo-seed:begin */ String.raw`{"schemaVersion":5,"demoSeedVersion":1,"clients":[],"lands":[],"records":[],"deeds":[],"mutations":[],"taxes":[],"tasks":[],"documents":[],"incomeExpense":[],"audit":[],"settings":{"businessName":"QuendroSoft Zarto Kelpin অফিস","ownerName":"","mobile":"","address":"","language":"bn","deedFeePercent":"1.5","taxPercent":"2","serviceFee":"5000","theme":"dark"}}` /* demo-seed:end */;

  const STATE_KEY = 'zarto_kelpin_browser_state_v5';
  const IDB_NAME = 'zarto_kelpin_docs_v4';
  const IDB_STORE = 'files';
  const COLLECTIONS = ['clients', 'lands', 'records', 'deeds', 'mutations', 'taxes', 'tasks',
    'documents', 'incomeExpense', 'audit'];
  const ATTACHMENT_ACCEPT = '.pdf,.jpg,.jpeg,.png,.webp,.doc,.docx,.xls,.xlsx,.txt';

  const params = new URLSearchParams(location.search);

  // The run key that opened this window must not linger in the address (history,
  // copied links): the host has already turned it into a session cookie.
  if (params.has('key')) {
    const clean = new URLSearchParams(location.search);
    clean.delete('key');
    const query = clean.toString();
    history.replaceState(history.state, '', location.pathname + (query ? '?' + query : '') + location.hash);
  }
  const loopback = location.hostname === '127.0.0.1' || location.hostname === 'localhost';
  const isDesktop = params.get('desktop') === '1' || (loopback && params.get('web') !== '1');

  function demoSeed() {
    return JSON.parse(DEMO_SEED_TEXT);
  }

  function isPlainObject(v) {
    return v !== null && typeof v === 'object' && !Array.isArray(v);
  }

  // Fills in what an older, partial or hand-edited document lacks. An object is
  // changed in place, so callers of save and exportJson see the repaired document.
  function normalize(d) {
    const seed = demoSeed();
    const doc = isPlainObject(d) ? d : {};
    for (const key of COLLECTIONS) {
      if (!Array.isArray(doc[key])) doc[key] = [];
    }
    doc.settings = Object.assign({}, seed.settings, isPlainObject(doc.settings) ? doc.settings : {});
    doc.schemaVersion = 5;
    return doc;
  }

  function today() {
    return new Date().toISOString().slice(0, 10);
  }

  // Turns a refused request into an error carrying the host's own explanation.
  async function failOnStatus(res) {
    if (res.ok) return res;
    const text = await res.text().catch(() => '');
    throw new Error(text || 'HTTP ' + res.status);
  }

  async function fetchJSON(url, init) {
    const res = await failOnStatus(await fetch(url, init));
    if (res.status === 204) return null;
    return res.json();
  }

  function postJsonBody(url, value) {
    return fetch(url, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify(value),
    }).then(failOnStatus);
  }

  function download(content, fileName, type) {
    const url = URL.createObjectURL(new Blob([content], { type }));
    const link = document.createElement('a');
    link.href = url;
    link.download = fileName;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(url), 1500);
  }

  function pickFile(accept) {
    return new Promise((resolve) => {
      const input = document.createElement('input');
      input.type = 'file';
      input.accept = accept || '*/*';
      input.style.display = 'none';
      input.addEventListener('change', () => {
        const file = input.files && input.files[0] ? input.files[0] : null;
        input.remove();
        resolve(file);
      });
      input.addEventListener('cancel', () => {
        input.remove();
        resolve(null);
      });
      document.body.appendChild(input);
      input.click();
    });
  }

  function openWindowOn(blob) {
    const url = URL.createObjectURL(blob);
    window.open(url, '_blank');
    setTimeout(() => URL.revokeObjectURL(url), 60000);
  }

  // ---- built-in sample texts for the seed's "demo:" documents -------------------

  function byId(list, id) {
    return (Array.isArray(list) ? list : []).find((r) => r && r.id === id) || {};
  }

  function sampleText(key) {
    const seed = demoSeed();
    const lines = ['ডেমো ডকুমেন্ট'];
    if (key === 'nid-1') {
      lines.push('', 'গ্রাহক: ' + (byId(seed.clients, 'demo-client-1').name || ''), 'ধরন: এনআইডি কপি',
        'নোট: এটি সফটওয়্যার দেখানোর জন্য নমুনা তথ্য, কোনো আসল পরিচয়পত্র নয়।');
    } else if (key === 'khatian-2') {
      const record = byId(seed.records, 'demo-record-2');
      lines.push('', 'গ্রাহক: ' + (byId(seed.clients, 'demo-client-2').name || ''), 'ধরন: খতিয়ান কপি',
        'মৌজা: ' + (record.mouza || ''),
        'খতিয়ান: ' + (record.bsKhatian || record.rsKhatian || record.saKhatian || ''),
        'দাগ: ' + (record.bsDag || record.rsDag || record.saDag || ''),
        'নোট: এটি একটি নমুনা রেকর্ড।');
    } else if (key === 'dakhila-3') {
      lines.push('', 'গ্রাহক: ' + (byId(seed.clients, 'demo-client-3').name || ''), 'ধরন: ভূমি কর দাখিলা',
        'হোল্ডিং: ' + (byId(seed.taxes, 'demo-tax-3').holding || ''),
        'নোট: এটি একটি নমুনা দাখিলা, কোনো সরকারি রসিদ নয়।');
    }
    return lines.join('\n');
  }

  // ---- IndexedDB attachment store (browser mode) --------------------------------

  function openFilesDb() {
    return new Promise((resolve, reject) => {
      const req = indexedDB.open(IDB_NAME, 1);
      req.onupgradeneeded = () => {
        if (!req.result.objectStoreNames.contains(IDB_STORE)) req.result.createObjectStore(IDB_STORE);
      };
      req.onsuccess = () => resolve(req.result);
      req.onerror = () => reject(req.error);
    });
  }

  async function withStore(mode, action) {
    const idb = await openFilesDb();
    try {
      return await new Promise((resolve, reject) => {
        const tx = idb.transaction(IDB_STORE, mode);
        const req = action(tx.objectStore(IDB_STORE));
        let result;
        req.onsuccess = () => { result = req.result; };
        tx.oncomplete = () => resolve(result);
        tx.onerror = () => reject(tx.error);
        tx.onabort = () => reject(tx.error);
      });
    } finally {
      idb.close();
    }
  }

  function attachmentKey() {
    if (window.crypto && typeof crypto.randomUUID === 'function') return crypto.randomUUID();
    return Date.now().toString(36) + Math.random().toString(36).slice(2);
  }

  // ---- the operations ----------------------------------------------------------

  function loadBrowserDoc() {
    const text = localStorage.getItem(STATE_KEY);
    let doc = null;
    if (text !== null) {
      try {
        doc = JSON.parse(text);
      } catch (_) {
        return normalize(demoSeed());
      }
    }
    return normalize(doc === null ? demoSeed() : doc);
  }

  const api = {
    isDesktop,

    async getMeta() {
      if (isDesktop) return fetchJSON('/api/meta');
      return { version: '5.0.0-web', userData: 'এই Browser-এর Local Storage / IndexedDB', platform: 'browser' };
    },

    async load() {
      if (!isDesktop) return loadBrowserDoc();
      const doc = await fetchJSON('/api/state');
      return normalize(doc === null ? demoSeed() : doc);
    },

    // A save the host refuses is a failure, never a silent loss of the user's change.
    async save(d) {
      const doc = normalize(d);
      if (isDesktop) await postJsonBody('/api/state', doc);
      else localStorage.setItem(STATE_KEY, JSON.stringify(doc));
      return { ok: true };
    },

    async saveConfig(c) {
      if (isDesktop) await postJsonBody('/api/config', c === undefined || c === null ? {} : c);
      return { ok: true };
    },

    async backup() {
      if (isDesktop) return fetchJSON('/api/backup', { method: 'POST' });
      const doc = await api.load();
      download(JSON.stringify(doc, null, 2), 'Zarto-Kelpin-Backup-' + today() + '.json', 'application/json');
      return { ok: true, path: 'Browser Downloads' };
    },

    async restoreDialog() {
      if (isDesktop) {
        const file = await pickFile('.json,.zip,application/json,application/zip');
        if (!file) return { ok: false, canceled: true };
        const form = new FormData();
        form.append('file', file, file.name);
        const reply = await fetchJSON('/api/restore', { method: 'POST', body: form });
        return Object.assign({}, reply, { ok: true, data: normalize(reply && reply.data) });
      }
      const file = await pickFile('.json,application/json');
      if (!file) return { ok: false, canceled: true };
      const doc = normalize(JSON.parse(await file.text()));
      localStorage.setItem(STATE_KEY, JSON.stringify(doc));
      return { ok: true, data: doc };
    },

    async addAttachment(info) {
      const title = info && typeof info.title === 'string' ? info.title : '';
      const file = await pickFile(ATTACHMENT_ACCEPT);
      if (!file) return { ok: false, canceled: true };
      if (isDesktop) {
        const form = new FormData();
        form.append('file', file, file.name);
        if (title) form.append('title', title);
        return fetchJSON('/api/attachment', { method: 'POST', body: form });
      }
      const key = attachmentKey();
      await withStore('readwrite', (store) => store.put(file, key));
      return { ok: true, id: key, fileName: file.name, storedPath: 'idb:' + key, title };
    },

    async openAttachment(p) {
      const notFound = { ok: false, message: 'File not found' };
      if (!p) return notFound;
      const path = String(p);
      if (path.startsWith('demo:')) {
        openWindowOn(new Blob([sampleText(path.slice(5))], { type: 'text/plain;charset=utf-8' }));
        return { ok: true };
      }
      if (isDesktop) {
        window.open('/api/attachment/open?token=' + encodeURIComponent(path), '_blank');
        return { ok: true };
      }
      if (path.startsWith('idb:')) {
        const file = await withStore('readonly', (store) => store.get(path.slice(4)));
        if (!file) return notFound;
        openWindowOn(file);
        return { ok: true };
      }
      return notFound;
    },

    async removeAttachment(p) {
      const path = String(p === undefined || p === null ? '' : p);
      if (isDesktop) {
        const res = await fetch('/api/attachment?token=' + encodeURIComponent(path), { method: 'DELETE' });
        return { ok: res.ok };
      }
      if (!path.startsWith('idb:')) return { ok: false };
      await withStore('readwrite', (store) => store.delete(path.slice(4)));
      return { ok: true };
    },

    async exportCsv({ name = 'export', columns = [], rows = [] } = {}) {
      const quote = (v) => '"' + (v === undefined || v === null ? '' : String(v)).replace(/"/g, '""') + '"';
      const header = columns.map((c) => quote(c.label)).join(',');
      const body = rows.map((r) => columns.map((c) => quote(r ? r[c.key] : undefined)).join(',')).join('\r\n');
      download('\uFEFF' + header + '\r\n' + body, name + '-' + today() + '.csv', 'text/csv;charset=utf-8');
      return { ok: true, path: 'Downloads' };
    },

    async exportJson(d) {
      const doc = normalize(d);
      download(JSON.stringify(doc, null, 2), 'Zarto-Kelpin-Data-' + today() + '.json', 'application/json');
      return { ok: true, path: 'Downloads' };
    },

    async resetDemo() {
      if (isDesktop) return fetchJSON('/api/reset-demo', { method: 'POST' });
      const seed = demoSeed();
      localStorage.setItem(STATE_KEY, JSON.stringify(seed));
      return { ok: true, data: seed };
    },

    async openExternal(u) {
      window.open(u, '_blank');
      return { ok: true };
    },

    async openUserData() {
      if (!isDesktop) return { ok: false, message: 'Browser storage' };
      await fetchJSON('/api/open-data', { method: 'POST' });
      return { ok: true };
    },
  };

  window.zartoAPI = api;

  if (isDesktop) {
    document.documentElement.classList.add('desktop-host');
    const link = document.getElementById('downloadAppBtn');
    if (link) {
      link.querySelector('b').textContent = 'WINDOWS APP · INSTALLED';
      link.querySelector('small').textContent = 'Furniture-size Desktop · Local PC data';
      link.removeAttribute('download');
      link.setAttribute('href', '#');
      link.addEventListener('click', (e) => e.preventDefault());
    }
  } else if ('serviceWorker' in navigator) {
    navigator.serviceWorker.register('./service-worker.js').catch(() => {});
  }
})();
