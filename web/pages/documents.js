// The documents page: scanned papers and files stored beside the records.
import { $, api, dateFmt, esc, listCell, markBusy, nowIso, persist, render, runBusy, state, toast, uid } from '../shell.js';
import { searchText } from '../docjson.js';
import { windowedTable } from '../listview.js';
import { orDash } from '../office.js';

const DOC_HEAD = '<th>নাম</th><th>গ্রাহক</th><th>ধরন</th><th>ফাইল</th><th>তারিখ</th><th>অ্যাকশন</th>';

function docRow(d) {
  return `<tr>${listCell(d.title)}${listCell(d.client, orDash(d.client))}${listCell(d.type, orDash(d.type))}` +
    listCell(d.fileName, orDash(d.fileName)) +
    `<td>${esc(dateFmt(String(d.createdAt || '').slice(0, 10)))}</td>` +
    `<td><div class="actions-cell"><button class="small ghost" data-open-doc="${esc(d.id)}">খুলুন</button>` +
    `<button class="small danger" data-delete-doc="${esc(d.id)}">মুছুন</button></div></td></tr>`;
}

function docs() {
  $('#content').innerHTML =
    '<div class="toolbar"><button data-add-doc data-busy="upload">＋ ডকুমেন্ট যোগ করুন</button>' +
    '<div class="grow"><input id="q" placeholder="ডকুমেন্ট খুঁজুন..."></div>' +
    `<span class="count-pill">মোট ${state.db.documents.length}</span></div><div id="docsHost"></div>`;
  const host = $('#docsHost');
  let table = null;
  const draw = () => {
    // Not trimmed: a lone blank is a real query (the entries whose JSON text holds a blank).
    const q = $('#q').value.toLowerCase();
    const list = q ? state.db.documents.filter((d) => searchText(d).includes(q)) : state.db.documents;
    if (!list.length) {
      table = null;
      host.innerHTML = '<div class="panel empty">কোনো ডকুমেন্ট নেই</div>';
      return;
    }
    if (!table) table = windowedTable(host, DOC_HEAD, docRow);
    table.setRows(list);
  };
  $('#q').addEventListener('input', draw);
  draw();
  markBusy($('#content'));
}

// The prompt's answer, or the fallback when it was left empty or cancelled.
function askOr(question, prefill, fallback) {
  const answer = prompt(question, prefill);
  return answer || fallback;
}

async function addDoc() {
  await runBusy('upload', 'আপলোড হচ্ছে…', async () => {
    const reply = await api.addAttachment({});
    if (!reply || reply.ok !== true) return; // no file chosen
    // The file is stored already: cancelling a prompt keeps the entry with the default text.
    const title = askOr('ডকুমেন্টের নাম লিখুন', reply.fileName, reply.fileName);
    const client = askOr('গ্রাহকের নাম (প্রযোজ্য হলে)', '', '');
    const type = askOr('ধরন (এনআইডি/খতিয়ান/দলিল/পর্চা/নকশা/রসিদ ইত্যাদি)', '', '');
    const record = {
      id: uid(),
      title,
      client,
      type,
      fileName: reply.fileName,
      path: reply.storedPath,
      createdAt: nowIso(),
    };
    state.db.documents.unshift(record);
    await persist('ডকুমেন্ট যোগ', 'docs', title, record.id);
    render();
    toast('ডকুমেন্ট সংরক্ষণ হয়েছে');
  });
}

async function openDoc(id) {
  const d = state.db.documents.find((x) => x.id === id);
  if (d) await api.openAttachment(d.path);
}

async function deleteDoc(id) {
  const d = state.db.documents.find((x) => x.id === id);
  if (!d) return;
  if (!confirm('ডকুমেন্ট রেকর্ড ও সংরক্ষিত ফাইল মুছবেন?')) return;
  // A file that cannot be removed (a demo entry never had one) does not keep the entry;
  // a removal that fails outright stops here and keeps it.
  await api.removeAttachment(d.path);
  state.db.documents = state.db.documents.filter((x) => x.id !== id);
  await persist('ডকুমেন্ট মুছুন', 'docs', d.title, d.id);
  render();
}

export const page = {
  key: 'docs',
  render: docs,
  actions: {
    addDoc: () => addDoc(),
    openDoc: (d) => openDoc(d.openDoc),
    deleteDoc: (d) => deleteDoc(d.deleteDoc),
  },
};
