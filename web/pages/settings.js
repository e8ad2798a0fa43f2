// The settings page: the office's details, the office tools' settings, backup and restore,
// the backup folder with its automatic backups (desktop mode), and the demo data.
import { isBusy, markBusy, runBusy } from '../busy.js';
import { $ } from '../dom.js';
import { showFailure, toast } from '../feedback.js';
import { dateLocale } from '../i18n.js';
import { esc } from '../lib/text.js';
import { render } from '../navigation.js';
import { backup } from '../office/data-tools.js';
import { saveToolSettings, toolSettingsPanel } from '../office/tool-settings.js';
import { holdEdits, persist, releaseEdits } from '../saving.js';
import { api, state } from '../state.js';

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
    return `<label class="full"><span>${label}</span><textarea id="${id}">${value}</textarea></label>`;
  }
  const type = kind === 'number' ? ' type="number" step="any"' : '';
  return `<label><span>${label}</span><input id="${id}"${type} value="${value}"></label>`;
}

function settings() {
  $('#content').innerHTML =
    '<div class="panel settings-section"><h3>অফিস তথ্য</h3>' +
    `<div class="form-grid">${OFFICE_FIELDS.map(officeControl).join('')}</div>` +
    '<div class="modal-actions"><button class="ghost" data-open-deed-templates>দলিলের টেমপ্লেট</button>' +
    '<button data-save-office>অফিস সেটিংস সংরক্ষণ</button></div></div>' +
    toolSettingsPanel() +
    '<div class="grid2"><div class="panel"><h3>ব্যাকআপ ও ডেটা</h3><div class="quick-grid">' +
    '<button data-backup data-busy="backup">ব্যাকআপ তৈরি</button>' +
    '<button class="ghost" data-restore data-busy="restore">ব্যাকআপ রিস্টোর</button>' +
    '<button class="ghost" data-export-json>সব ডেটা JSON</button>' +
    '<button class="ghost" data-open-data>লোকাল ডেটা ফোল্ডার</button>' +
    '<button class="danger" data-reset-demo data-busy="reset">৩টি করে ডেমো ডেটা পুনরায় বসান</button>' +
    `</div><p class="muted">লোকাল ডেটা: ${esc(state.meta && state.meta.userData)}</p>` +
    '<p class="muted">ডেমো রিসেট করলে বর্তমান লোকাল ব্যবসার ডেটা প্রতিস্থাপিত হবে। আগে ব্যাকআপ নিন।</p></div>' +
    backupFolderPanel() +
    '</div>';
  markBusy($('#content'));
  if (api.isDesktop) showBackupFolder().catch(showFailure);
}

// The backup folder lives on the PC, so only the desktop program has one. The panel is
// drawn at once and filled when the host has answered.
function backupFolderPanel() {
  if (!api.isDesktop) return '';
  return '<div class="panel"><h3>ব্যাকআপ ফোল্ডার</h3>' +
    '<div class="form-grid">' +
    '<label class="check"><input type="checkbox" id="autoBackup"> <span>প্রতিদিন স্বয়ংক্রিয় ব্যাকআপ</span></label>' +
    '<label><span>স্বয়ংক্রিয় ব্যাকআপ রাখা হবে (১–১০০টি)</span>' +
    '<input id="backupKeep" type="number" min="1" max="100" step="1"></label></div>' +
    '<div class="modal-actions"><button class="ghost" data-save-policy>ব্যাকআপ নীতি সংরক্ষণ</button></div>' +
    '<p class="muted">শেষ ব্যাকআপ: <span id="lastBackup">…</span></p>' +
    '<div class="table-wrap"><table class="table backup-table"><thead><tr><th>তারিখ</th><th>আকার</th><th>ধরন</th><th></th></tr>' +
    '</thead><tbody id="backupList"></tbody></table></div></div>';
}

const backupTime = (iso) => new Date(iso).toLocaleString(dateLocale());
function backupSize(bytes) {
  const [amount, unit] = bytes < 1048576 ? [bytes / 1024, 'KB'] : [bytes / 1048576, 'MB'];
  return `${amount.toLocaleString(dateLocale(), { maximumFractionDigits: 1 })} ${unit}`;
}

function backupRow(b) {
  return `<tr><td>${esc(backupTime(b.modified))}</td><td>${esc(backupSize(b.size))}</td>` +
    `<td>${b.automatic ? 'স্বয়ংক্রিয়' : 'নিজে'}</td>` +
    `<td><button class="small ghost" data-restore-named="${esc(b.name)}" data-busy="restore">রিস্টোর</button></td></tr>`;
}

async function showBackupFolder() {
  const [backups, policy] = await Promise.all([api.listBackups(), api.getBackupPolicy()]);
  // The user may have left the page while the host answered.
  if (state.current !== 'settings' || !$('#backupList')) return;
  $('#autoBackup').checked = policy.automatic === true;
  $('#backupKeep').value = String(policy.keep);
  $('#lastBackup').textContent = backups.length ? backupTime(backups[0].modified) : 'এখনো নেই';
  $('#backupList').innerHTML = backups.length
    ? backups.map(backupRow).join('')
    : '<tr><td colspan="4" class="muted">কোনো ব্যাকআপ নেই</td></tr>';
  markBusy($('#backupList'));
}

async function backupAndList() {
  await backup();
  if (state.current === 'settings' && $('#backupList')) await showBackupFolder();
}

async function savePolicy() {
  const keep = Number($('#backupKeep').value);
  await api.setBackupPolicy({ automatic: $('#autoBackup').checked, keep });
  toast('ব্যাকআপ নীতি সংরক্ষণ হয়েছে');
}

async function saveOffice() {
  // A number control without a readable number gives the empty text, stored as it is.
  for (const [, id, key] of OFFICE_FIELDS) state.db.settings[key] = $('#' + id).value;
  await persist('সেটিংস', 'settings', 'অফিস সেটিংস', '');
  toast('অফিস সেটিংস সংরক্ষণ হয়েছে');
}

// Restore and reset take over the whole document that the host or the bridge hands back
// (already stored there, with its own audit list), so nothing is saved again here. From
// the moment the new document is on its way until it is shown, edits are held: one made
// meanwhile would be dropped when the reply replaces the document.
async function replaceDocument(slot, label, question, call, done) {
  if (isBusy(slot) || !confirm(question)) return;
  await runBusy(slot, label, async () => {
    try {
      const reply = await call(() => holdEdits(label));
      if (!reply) return; // no file chosen
      state.db = reply.data;
      render();
      toast(done);
    } finally {
      releaseEdits();
    }
  });
}

async function restore() {
  await replaceDocument(
    'restore',
    'রিস্টোর হচ্ছে…',
    'বর্তমান ডেটা ব্যাকআপ ফাইলের ডেটা দিয়ে প্রতিস্থাপন করবেন?',
    (hold) => api.restoreDialog({ beforeUpload: hold }),
    'ব্যাকআপ রিস্টোর হয়েছে'
  );
}

async function restoreNamed(name) {
  await replaceDocument(
    'restore',
    'রিস্টোর হচ্ছে…',
    `বর্তমান ডেটা এই ব্যাকআপের ডেটা দিয়ে প্রতিস্থাপন করবেন?\n${name}`,
    () => api.restoreBackup(name),
    'ব্যাকআপ রিস্টোর হয়েছে'
  );
}

async function resetDemo() {
  await replaceDocument(
    'reset',
    'ডেমো ডেটা বসানো হচ্ছে…',
    'বর্তমান লোকাল ডেটা সরিয়ে প্রতিটি মডিউলে ৩টি করে ডেমো ডেটা বসাবেন?',
    async (hold) => {
      await hold();
      return api.resetDemo();
    },
    'ডেমো ডেটা পুনরায় বসানো হয়েছে'
  );
}

export const page = {
  key: 'settings',
  title: ['সেটিংস', 'Settings'],
  icon: '⚙',
  draw: settings,
  actions: {
    saveOffice: () => saveOffice(),
    saveTools: () => saveToolSettings(),
    backup: () => backupAndList(),
    restore: () => restore(),
    restoreNamed: (d) => restoreNamed(d.restoreNamed),
    savePolicy: () => savePolicy(),
    openData: () => api.openUserData(),
    resetDemo: () => resetDemo(),
  },
};
