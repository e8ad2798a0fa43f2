// A client's ledger: every record linked to one client on one page, group by group, with
// the totals an office is asked for at the counter. Printable, and exported whole as CSV
// or as an Excel workbook.
import { $ } from '../../ui/dom.js';
import { toast } from '../../ui/feedback.js';
import { money, numberText } from '../../ui/format.js';
import { digits, shown, t, tr, trPair } from '../../core/i18n.js';
import { esc, num, sameId, sameText } from '../../core/text.js';
import { addSheet, downloadWorkbook } from '../../ui/xlsx.js';
import { goTo } from '../../core/navigation.js';
import { deedTotal, LEDGER_KINDS, ledgerTotals, linkedRecords } from '../../core/client-links.js';
import { dateHtml } from '../../ui/dates-words.js';
import { INCOME, recordLabel } from '../../core/schema.js';
import { api, recordsOf, state } from '../../core/state.js';

const plain = (v) => (v === undefined || v === null ? '' : String(v));
const joined = (...parts) => parts.map(plain).filter((p) => p.trim() !== '').join(' · ');

// How a reference or description writes what it quotes of a record: on screen option
// words translated and figures in the page's digits; in the export both as stored.
const ON_SCREEN = { word: shown, figure: (v) => digits(plain(v)) };
const AS_STORED = { word: plain, figure: plain };

// How each kind's records are written in the ledger: for each record its reference, date,
// description (both written `as` above), amount (a number, or null when the kind has
// none) and state. A kind without an entry here is written by its name and status alone.
const COLUMNS = {
  lands: {
    ref: (r) => r.mouza,
    date: () => '',
    detail: (r, as) => joined(r.khatianNo && `${t('খতিয়ান')} ${r.khatianNo}`,
      r.dagNo && `${t('দাগ')} ${r.dagNo}`, r.areaDecimal && `${as.figure(r.areaDecimal)} ${t('শতাংশ')}`),
    amount: () => null,
    status: (r) => r.possession,
  },
  records: {
    ref: (r) => r.mouza,
    date: () => '',
    detail: (r, as) => joined(r.saKhatian && `${t('এসএ')} ${r.saKhatian}`, r.rsKhatian && `${t('আরএস')} ${r.rsKhatian}`,
      r.bsKhatian && `${t('বিএস')} ${r.bsKhatian}`, as.figure(r.area)),
    amount: () => null,
    status: () => '',
  },
  deeds: {
    ref: (r) => r.deedNo,
    date: (r) => r.deedDate,
    detail: (r, as) => joined(as.word(r.deedType), `${r.seller || '—'} → ${r.buyer || '—'}`),
    amount: deedTotal,
    status: (r) => r.status,
  },
  mutations: {
    ref: (r) => r.caseNo,
    date: (r) => r.hearingDate || r.applicationDate,
    detail: (r) => joined(r.landOffice, r.khatianDag),
    amount: (r) => num(r.fee),
    status: (r) => r.status,
  },
  taxes: {
    ref: (r, as) => joined(as.figure(r.year), r.holding),
    date: (r) => r.paymentDate,
    detail: (r) => joined(r.mouza, `${t('বকেয়া')} ${money(r.due)}`),
    amount: (r) => num(r.amount),
    status: (r) => r.status,
  },
  tasks: {
    ref: (r) => r.title,
    date: (r) => r.dueDate,
    detail: (r, as) => joined(as.word(r.taskType), `${t('পরিশোধ')} ${money(r.paid)}`, `${t('বকেয়া')} ${money(r.due)}`),
    amount: (r) => num(r.fee),
    status: (r) => r.status,
  },
  docs: {
    ref: (r) => r.title,
    date: (r) => plain(r.createdAt).slice(0, 10),
    detail: (r) => joined(r.type, r.fileName),
    amount: () => null,
    status: () => '',
  },
  accounts: {
    ref: (r) => r.head,
    date: (r) => r.date,
    detail: (r, as) => joined(r.party, as.word(r.method), r.reference),
    amount: (r) => num(r.amount),
    status: (r) => r.type,
  },
};

const PLAIN_COLUMNS = { ref: recordLabel, date: () => '', detail: () => '', amount: () => null, status: (r) => r.status };

// The ledger's groups, in the schema's order.
const GROUPS = LEDGER_KINDS.map((kind) => ({ module: kind.module, title: kind.title, ...(COLUMNS[kind.module] || PLAIN_COLUMNS) }));

const titleOf = (g) => trPair(g.title);

// The ledger's client; ids compare as texts (a button gives a text, a document from
// elsewhere may hold a number), and what is no record in the list is passed over.
function clientOf(id) {
  return recordsOf('clients').find((c) => sameId(c.id, id));
}

// The button that opens a record where it lives: its detail view, or the stored file.
function openButton(module, r, label) {
  const text = esc(plain(label).trim() || '—');
  if (module === 'docs') return `<button class="link-btn" data-open-doc="${esc(r.id)}">${text}</button>`;
  return `<button class="link-btn" data-view="${esc(module)}" data-id="${esc(r.id)}">${text}</button>`;
}

function groupTable(g, rows) {
  if (!rows.length) return `<p class="muted ledger-none">${esc(t('কোনো তথ্য নেই'))}</p>`;
  const body = rows
    .map((r) => {
      const value = g.amount(r);
      const receipt = g.module === 'accounts' && sameText(r.type, INCOME) ?
        ` <button class="small ghost" data-receipt="${esc(r.id)}">${esc(t('রসিদ'))}</button>` : '';
      return `<tr><td>${openButton(g.module, r, g.ref(r, ON_SCREEN))}${receipt}</td><td>${dateHtml(g.date(r))}</td>` +
        `<td>${esc(g.detail(r, ON_SCREEN)) || '—'}</td><td class="num">${value === null ? '—' : esc(money(value))}</td>` +
        `<td>${esc(shown(g.status(r))) || '—'}</td></tr>`;
    })
    .join('');
  const head = [t('রেফারেন্স'), t('তারিখ'), t('বিবরণ'), t('পরিমাণ'),
    t('অবস্থা')].map((h) => `<th>${esc(h)}</th>`).join('');
  return `<table class="table ledger-table"><thead><tr>${head}</tr></thead><tbody>${body}</tbody></table>`;
}

// Label and figure of each total, in the order shown and exported.
function totalRows(totals) {
  return [
    [t('দলিল'), numberText(totals.deeds), totals.deeds],
    [t('দলিলের মোট খরচ'), money(totals.deedCost), totals.deedCost],
    [t('কাজের ফি'), money(totals.taskFee), totals.taskFee],
    [t('পরিশোধ'), money(totals.taskPaid), totals.taskPaid],
    [t('বকেয়া'), money(totals.taskDue), totals.taskDue],
    [t('গ্রাহকের কাছ থেকে আয়'), money(totals.income), totals.income],
    [t('গ্রাহকের জন্য ব্যয়'), money(totals.expense), totals.expense],
    [t('খাজনা বকেয়া'), money(totals.taxDue), totals.taxDue],
  ];
}

function ledgerOf(client) {
  const links = linkedRecords(state.db, client);
  return { links, totals: ledgerTotals(links) };
}

// The page is opened with the client's id: goTo('ledger', { client }).
function ledger({ client: id } = {}) {
  const client = clientOf(id);
  if (!client) {
    $('#content').innerHTML = '<div class="toolbar"><button class="ghost" data-ledger-back>← ' +
      `${esc(t('গ্রাহক তালিকা'))}</button></div>` +
      `<div class="panel empty">${esc(t('গ্রাহক পাওয়া যায়নি'))}</div>`;
    return;
  }
  const { links, totals } = ledgerOf(client);
  const cards = totalRows(totals)
    .map(([label, shown]) => `<div class="card"><b>${esc(shown)}</b><span>${esc(label)}</span></div>`)
    .join('');
  const groups = GROUPS.map((g) => {
    const rows = links[g.module];
    return `<section class="panel ledger-group" data-group="${g.module}">` +
      `<h3>${esc(titleOf(g))} <span class="count-pill">${esc(numberText(rows.length))}</span></h3>${groupTable(g, rows)}</section>`;
  }).join('');
  const office = state.db.settings.businessName;
  $('#content').innerHTML =
    '<div class="toolbar">' +
    `<button class="ghost" data-ledger-back>← ${esc(t('গ্রাহক তালিকা'))}</button>` +
    '<div class="grow"></div>' +
    `<button class="ghost" data-ledger-csv>${esc(t('CSV এক্সপোর্ট'))}</button>` +
    `<button class="ghost" data-ledger-xlsx>${esc(t('Excel এক্সপোর্ট'))}</button>` +
    `<button data-ledger-print>${esc(t('প্রিন্ট'))}</button></div>` +
    '<div class="ledger">' +
    '<div class="panel ledger-head">' +
    `<div><small class="muted">${esc(office)}</small><h2>${esc(t('গ্রাহকের সব তথ্য'))}: ` +
    `${openButton('clients', client, client.name)}</h2>` +
    `<p class="muted">${esc(joined(client.clientCode, client.mobile, client.address))}</p></div></div>` +
    `<div class="cards ledger-totals">${cards}</div>${groups}</div>`;
}

function exportName(client) {
  const tag = plain(client.clientCode || client.id).replace(/[^A-Za-z0-9_-]+/g, '');
  return 'Zarto-ledger' + (tag ? '-' + tag : '');
}

// The whole ledger as one table: a row per record, then the totals. The columns carry the
// type an Excel cell takes: references (deed and case numbers) stay text.
function ledgerTable(client) {
  const { links, totals } = ledgerOf(client);
  const rows = [];
  for (const g of GROUPS) {
    for (const r of links[g.module]) {
      const value = g.amount(r);
      rows.push({ group: titleOf(g), ref: g.ref(r, AS_STORED), date: g.date(r), detail: g.detail(r, AS_STORED),
        amount: value === null ? '' : String(value), status: g.status(r) });
    }
  }
  for (const [label, , value] of totalRows(totals)) {
    rows.push({ group: t('মোট'), ref: label, amount: String(value) });
  }
  const columns = [['group', 'গ্রুপ', 'Group'], ['ref', 'রেফারেন্স', 'Reference'], ['date', 'তারিখ', 'Date', 'date'],
    ['detail', 'বিবরণ', 'Details'], ['amount', 'পরিমাণ', 'Amount', 'number'], ['status', 'অবস্থা', 'Status']]
    .map(([key, bn, en, type = 'text']) => ({ key, label: tr(bn, en), type }));
  return { columns, rows };
}

async function exportLedger() {
  const client = clientOf(state.params.client);
  if (!client) return;
  const { columns, rows } = ledgerTable(client);
  await api.exportCsv({ name: exportName(client), columns, rows });
  toast(t('CSV সংরক্ষণ হয়েছে'));
}

async function exportLedgerExcel() {
  const client = clientOf(state.params.client);
  if (!client) return;
  const { columns, rows } = ledgerTable(client);
  await downloadWorkbook(exportName(client), (book) =>
    addSheet(book, t('গ্রাহকের সব তথ্য'), columns, rows.map((r) => columns.map((c) => r[c.key]))));
}

export const page = {
  key: 'ledger',
  draw: ledger,
  actions: {
    ledger: (d) => goTo('ledger', { client: d.ledger }),
    ledgerBack: () => goTo('clients'),
    ledgerPrint: () => window.print(),
    ledgerCsv: () => exportLedger(),
    ledgerXlsx: () => exportLedgerExcel(),
  },
};
