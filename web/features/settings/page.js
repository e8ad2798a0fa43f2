// The settings page: the office's details, and the sections features add below them (the
// office tools' settings, backup and restore, the backup folder, the second backup place,
// the demo data).
import { hookPoints } from '../../core/hooks.js';
import { t } from '../../core/i18n.js';
import { persist } from '../../core/saving.js';
import { state } from '../../core/state.js';
import { esc, latinDigitsOf } from '../../core/text.js';
import { $ } from '../../ui/dom.js';
import { toast } from '../../ui/feedback.js';

// Label, control id, settings key and kind of control of the office form.
const OFFICE_FIELDS = [
  ['অফিস/ব্যবসার নাম', 'biz', 'businessName', 'text'],
  ['মালিক/মহুরির নাম', 'ownerName', 'ownerName', 'text'],
  ['দলিল লেখকের সনদ/লাইসেন্স নং', 'licenceNo', 'licenceNo', 'text'],
  ['মোবাইল', 'officeMobile', 'mobile', 'text'],
  ['ঠিকানা', 'officeAddress', 'address', 'textarea'],
  ['ডিফল্ট স্ট্যাম্প %', 'feeP', 'deedFeePercent', 'number'],
  ['ডিফল্ট কর/ভ্যাট %', 'taxP', 'taxPercent', 'number'],
  ['ডিফল্ট সেবা ফি', 'serviceFee', 'serviceFee', 'number'],
];

function officeControl([label, id, key, kind]) {
  const value = esc(state.db.settings[key]);
  if (kind === 'textarea') {
    return `<label class="full"><span>${esc(t(label))}</span><textarea id="${id}">${value}</textarea></label>`;
  }
  const type = kind === 'number' ? ' inputmode="decimal"' : '';
  return `<label><span>${esc(t(label))}</span><input id="${id}"${type} value="${value}"></label>`;
}

// What features add to the page, each hook a function:
// - sections(): markup of the sections after the office's details, in order
// - drawn(): once the page is in place (to fill in what the host answers later)
const hooks = hookPoints('the settings page', ['sections', 'drawn']);

export const extendSettings = hooks.extend;

function settings() {
  $('#content').innerHTML =
    `<div class="panel settings-section"><h3>${esc(t('অফিস তথ্য'))}</h3>` +
    `<div class="form-grid">${OFFICE_FIELDS.map(officeControl).join('')}</div>` +
    `<div class="modal-actions"><button class="ghost" data-open-deed-templates>${esc(t('দলিলের টেমপ্লেট'))}</button>` +
    `<button data-save-office>${esc(t('অফিস সেটিংস সংরক্ষণ'))}</button></div></div>` +
    hooks.markup('sections');
  hooks.call('drawn');
}

function figureOrEmpty(text) {
  const figure = latinDigitsOf(text).trim();
  return figure !== '' && Number.isFinite(Number(figure)) ? figure : '';
}

async function saveOffice() {
  // A figure is stored with Latin digits whichever were typed; one that is no number is
  // stored as the empty text.
  for (const [, id, key, kind] of OFFICE_FIELDS) {
    const value = $('#' + id).value;
    state.db.settings[key] = kind === 'number' ? figureOrEmpty(value) : value;
  }
  await persist('সেটিংস', 'settings', 'অফিস সেটিংস', '');
  toast(t('অফিস সেটিংস সংরক্ষণ হয়েছে'));
}

export const page = {
  key: 'settings',
  draw: settings,
  actions: {
    saveOffice: () => saveOffice(),
  },
};
