// What a draft is made of: the facts gathered from the records for one deed and its picks, the
// picks a first opening starts from, and the deed fields kept in step with the picks.
import { amountInWords } from '../lib/amount-words.js';
import { formatBengaliDate } from '../lib/bengali-calendar.js';
import { bengaliDigits } from '../lib/deed-template.js';
import { num } from '../lib/text.js';
import { nameKey } from '../office/client-links.js';
import { recordsOf, state } from '../state.js';
import { CATALOG } from './placeholders.js';

export { CATALOG };

const text = (v) => (v === undefined || v === null ? '' : String(v).trim());
// Survey numbers are typed in either digit set; they compare as one.
const numberKey = (v) => nameKey(text(v).replace(/[০-৯]/g, (d) => String('০১২৩৪৫৬৭৮৯'.indexOf(d))));
// Areas too, and "16.50 শতক" reads as 16.5.
const areaOf = (v) => num(text(v).replace(/[০-৯]/g, (d) => String('০১২৩৪৫৬৭৮৯'.indexOf(d))).replace(/[^0-9.]+$/, ''));
const parts = (v) => text(v).split(/\s*,\s*/).filter(Boolean);

// The picked records of a collection by id, looked up in one pass over it: an office's
// collections run to tens of thousands of records.
function byIds(collection, ids) {
  const wanted = new Set(ids.map(String));
  const found = new Map();
  for (const r of recordsOf(collection)) if (wanted.has(String(r.id))) found.set(String(r.id), r);
  return (id) => found.get(String(id));
}


function partyFacts(client) {
  const place = [client.village && 'গ্রাম: ' + client.village, client.postOffice && 'ডাকঘর: ' + client.postOffice,
    client.upazila && 'উপজেলা: ' + client.upazila, client.district && 'জেলা: ' + client.district].filter(Boolean).join(', ');
  return {
    name: text(client.name), father: text(client.father), mother: text(client.mother), spouse: text(client.spouse),
    nid: bengaliDigits(text(client.nid)), profession: text(client.profession), nationality: 'বাংলাদেশী',
    address: text(client.address) || place, mobile: bengaliDigits(text(client.mobile)), dob: text(client.dob),
  };
}

// The survey records of `lands` (the same owner and mouza), in one pass over the records:
// a function from a land to its survey record.
function surveysOf(lands) {
  const keyOf = (owner, mouza) => nameKey(mouza) + '\u0000' + nameKey(owner);
  const mouzas = new Set(lands.map((l) => nameKey(l.mouza)));
  const found = new Map();
  for (const r of recordsOf('records')) {
    if (!mouzas.has(nameKey(r.mouza))) continue;
    const key = keyOf(r.owner, r.mouza);
    if (!found.has(key)) found.set(key, r);
  }
  return (land) => found.get(keyOf(land.owner, land.mouza));
}

function parcelFacts(pick, landOf, surveyOf) {
  const land = landOf(pick.landId);
  if (!land) return null;
  const survey = surveyOf(land) || {};
  const transfer = text(pick.area) || text(land.areaDecimal);
  return {
    district: text(land.district), upazila: text(land.upazila), mouza: text(land.mouza), jlNo: text(land.jlNo),
    khatianType: text(land.khatianType), khatianNo: text(land.khatianNo), dagNo: text(land.dagNo), landClass: text(land.landClass),
    areaTotal: bengaliDigits(text(land.areaDecimal)), areaTransfer: bengaliDigits(transfer), transfer: areaOf(transfer),
    north: text(land.north), south: text(land.south), east: text(land.east), west: text(land.west),
    saKhatian: text(survey.saKhatian), saDag: text(survey.saDag), rsKhatian: text(survey.rsKhatian),
    rsDag: text(survey.rsDag), bsKhatian: text(survey.bsKhatian), bsDag: text(survey.bsDag),
  };
}

function witnessFacts(pick, clientOf) {
  if (pick.clientId) {
    const client = clientOf(pick.clientId);
    return client ? { name: text(client.name), father: text(client.father), address: partyFacts(client).address } : null;
  }
  return { name: text(pick.name), father: '', address: text(pick.address) };
}

const words = (value, lang) => {
  try {
    return text(value) === '' ? '' : amountInWords(num(value), lang);
  } catch (_) {
    return '';
  }
};

// Two decimal places at most, as areas are written.
const areaText = (n) => String(Math.round(n * 10000) / 10000);

export function clientsOf(ids) {
  const clientOf = byIds('clients', ids);
  return ids.map(clientOf).filter(Boolean);
}

// The values and lists a template is filled from.
export function factsOf(deed, picks) {
  const settings = state.db.settings || {};
  const landOf = byIds('lands', picks.parcels.map((p) => p.landId));
  const surveyOf = surveysOf(picks.parcels.map((p) => landOf(p.landId)).filter(Boolean));
  const parcels = picks.parcels.map((p) => parcelFacts(p, landOf, surveyOf)).filter(Boolean);
  const clientOf = byIds('clients', [...picks.sellers, ...picks.buyers, ...picks.witnesses.map((w) => w.clientId).filter(Boolean)]);
  const partiesOf = (ids) => ids.map(clientOf).filter(Boolean).map(partyFacts);
  const total = parcels.reduce((sum, p) => sum + p.transfer, 0);
  const date = text(deed.deedDate);
  const day = date && !Number.isNaN(new Date(date + 'T00:00:00').getTime()) ? new Date(date + 'T00:00:00') : null;
  return {
    deedNo: text(deed.deedNo), deedType: text(deed.deedType),
    deedValue: text(deed.deedValue) === '' ? '' : new Intl.NumberFormat('bn-BD').format(num(deed.deedValue)),
    deedValueWords: words(deed.deedValue, 'bn'), deedValueWordsEn: words(deed.deedValue, 'en'),
    deedDateBn: day ? new Intl.DateTimeFormat('bn-BD', { dateStyle: 'long' }).format(day) : '',
    deedDateEn: day ? new Intl.DateTimeFormat('en-GB', { dateStyle: 'long' }).format(day) : '',
    deedDateBengali: day ? formatBengaliDate(date, 'bn') : '',
    registryOffice: text(deed.registryOffice),
    totalArea: parcels.length ? bengaliDigits(areaText(total)) : '',
    officeName: text(settings.businessName), officeAddress: text(settings.address),
    officeMobile: bengaliDigits(text(settings.mobile)), writerName: text(settings.ownerName),
    licenceNo: text(settings.licenceNo), writerAddress: text(settings.address),
    sellers: partiesOf(picks.sellers),
    buyers: partiesOf(picks.buyers),
    witnesses: picks.witnesses.map((w) => witnessFacts(w, clientOf)).filter(Boolean),
    parcels,
  };
}

// The picks a deed's first draft starts from: the clients named as its seller and buyer,
// and the parcels of its mouza, khatian and dag.
export function firstPicks(deed) {
  const clients = recordsOf('clients');
  const named = (field) => parts(deed[field]).map((name) => clients.find((c) => nameKey(c.name) === nameKey(name)))
    .filter(Boolean).map((c) => c.id);
  const mouzas = parts(deed.mouza).map(nameKey);
  const khatians = parts(deed.khatian).map(numberKey);
  const dags = parts(deed.dag).map(numberKey);
  // The dag, the most telling of the three, is compared first.
  const parcels = recordsOf('lands')
    .filter((l) => dags.includes(numberKey(l.dagNo)) && khatians.includes(numberKey(l.khatianNo)) && mouzas.includes(nameKey(l.mouza)))
    .map((l) => ({ landId: l.id, area: text(l.areaDecimal) }));
  return { sellers: [...new Set(named('seller'))], buyers: [...new Set(named('buyer'))], witnesses: [], parcels };
}

const unique = (list) => [...new Map(list.filter(Boolean).map((v) => [nameKey(v), v])).values()];

// The deed's fields that follow the picks, so the lists, ledger and reports keep working;
// a side with nothing picked leaves its field as it is.
export function deedFieldsOf(picks) {
  const fields = {};
  const sellers = clientsOf(picks.sellers).map((c) => text(c.name));
  const buyers = clientsOf(picks.buyers).map((c) => text(c.name));
  if (sellers.length) fields.seller = sellers.join(', ');
  if (buyers.length) fields.buyer = buyers.join(', ');
  const landOf = byIds('lands', picks.parcels.map((p) => p.landId));
  const lands = picks.parcels.map((p) => ({ pick: p, land: landOf(p.landId) })).filter((x) => x.land);
  if (lands.length) {
    fields.mouza = unique(lands.map((x) => text(x.land.mouza))).join(', ');
    fields.khatian = unique(lands.map((x) => text(x.land.khatianNo))).join(', ');
    fields.dag = unique(lands.map((x) => text(x.land.dagNo))).join(', ');
    const total = lands.reduce((sum, x) => sum + areaOf(text(x.pick.area) || text(x.land.areaDecimal)), 0);
    fields.area = areaText(total) + ' শতক';
  }
  return fields;
}
