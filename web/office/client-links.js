// Which records of the document belong to a client. Names are typed by hand in every
// module, so they are compared loosely: blanks at the ends and repeated blanks inside do
// not count, nor the Unicode form the keyboard produced, nor the case of Latin letters.
// Income and expense entries also belong to the client when one of their fields holds
// the client's mobile number in any common writing of it.

const BN_DIGITS = '০১২৩৪৫৬৭৮৯';

function text(v) {
  return v === undefined || v === null ? '' : String(v);
}

// The amount of a field as the client's `num` reads it: empty or unreadable is 0.
function amount(v) {
  if (v === undefined || v === null || v === '') return 0;
  const n = Number(v);
  return Number.isNaN(n) ? 0 : n;
}

export function nameKey(name) {
  return text(name).normalize('NFC').trim().replace(/\s+/g, ' ').toLowerCase();
}

// The last 11 digits of a phone number (Bengali digits read as digits), so that
// "+880 1711-234567", "01711234567" and "০১৭১১২৩৪৫৬৭" are one number; '' without digits.
export function mobileKey(value) {
  const digits = text(value).replace(/[০-৯]/g, (d) => String(BN_DIGITS.indexOf(d))).replace(/\D/g, '');
  return digits.slice(-11);
}

// Whether any field of `record` holds the number `key`, a full 11 digits (a shorter key
// would match amounts and years). A field is cut at every sign that is not part of how
// phone numbers are written, so "D-4821/2026" stays two numbers; a piece is tried whole
// ("+880 1711 234567") and word by word ("01711234567 2026").
export function holdsMobile(record, key) {
  if (key.length !== 11) return false;
  for (const value of Object.values(record || {})) {
    if (typeof value !== 'string') continue;
    for (const piece of value.split(/[^0-9০-৯+\-\s().]+/)) {
      if (mobileKey(piece) === key || piece.split(/\s+/).some((word) => mobileKey(word) === key)) return true;
    }
  }
  return false;
}

// The record groups of the ledger, in the order shown: module key (as the record
// modules know it), collection and the fields that may name the client.
const LINKS = [
  { module: 'lands', collection: 'lands', fields: ['owner'] },
  { module: 'records', collection: 'records', fields: ['owner'] },
  { module: 'deeds', collection: 'deeds', fields: ['seller', 'buyer'] },
  { module: 'mutations', collection: 'mutations', fields: ['applicant'] },
  { module: 'taxes', collection: 'taxes', fields: ['owner'] },
  { module: 'tasks', collection: 'tasks', fields: ['client'] },
  { module: 'docs', collection: 'documents', fields: ['client'] },
  { module: 'accounts', collection: 'incomeExpense', fields: ['party'], byMobile: true },
];

// { lands: [...], deeds: [...], ..., accounts: [...] }: the records of `db` linked to `client`.
export function linkedRecords(db, client) {
  const name = nameKey(client && client.name);
  const mobile = mobileKey(client && client.mobile);
  const found = {};
  for (const link of LINKS) {
    const list = Array.isArray(db[link.collection]) ? db[link.collection] : [];
    found[link.module] = list.filter((r) => {
      if (!r || typeof r !== 'object') return false;
      if (name && link.fields.some((f) => nameKey(r[f]) === name)) return true;
      return Boolean(link.byMobile && holdsMobile(r, mobile));
    });
  }
  return found;
}

// A deed's total cost: the stored figure, or the sum of its parts for a deed saved
// without one.
export function deedTotal(d) {
  if (text(d.totalCost) !== '') return amount(d.totalCost);
  return amount(d.stampCost) + amount(d.registrationFee) + amount(d.taxVat) + amount(d.serviceFee);
}

const sum = (list, value) => list.reduce((total, r) => total + value(r), 0);

// The ledger's totals over the groups `linkedRecords` found.
// Stored types may spell য় as one letter or two: compared in one form.
const sameType = (a, b) => text(a).normalize('NFD') === text(b).normalize('NFD');

export function ledgerTotals(links, incomeType, expenseType) {
  return {
    deeds: links.deeds.length,
    deedCost: sum(links.deeds, deedTotal),
    taskFee: sum(links.tasks, (t) => amount(t.fee)),
    taskPaid: sum(links.tasks, (t) => amount(t.paid)),
    taskDue: sum(links.tasks, (t) => amount(t.due)),
    income: sum(links.accounts, (r) => (sameType(r.type, incomeType) ? amount(r.amount) : 0)),
    expense: sum(links.accounts, (r) => (sameType(r.type, expenseType) ? amount(r.amount) : 0)),
    taxDue: sum(links.taxes, (r) => amount(r.due)),
  };
}
