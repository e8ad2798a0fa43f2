// Signing in: the local account kept in this browser, registering it, and the session.
import { localDay } from '../../core/dates.js';
import { $ } from '../../ui/dom.js';
import { layOutInParts } from '../../ui/layout-parts.js';
import { applyTheme, fillToday } from '../../ui/header.js';
import { t } from '../../core/i18n.js';
import { render } from '../../core/navigation.js';
import { endSession, getAccount, saveAccount, startSession } from '../../storage/index.js';
import { firstPageReady, loadFailure, uid } from '../../core/state.js';

function mobileOK(mobile) {
  return /^(\+?88)?01[3-9]\d{8}$/.test(mobile.replace(/\s+/g, ''));
}

async function digest(text) {
  const bytes = await crypto.subtle.digest('SHA-256', new TextEncoder().encode(text));
  return Array.from(new Uint8Array(bytes), (b) => b.toString(16).padStart(2, '0')).join('');
}

export function selectTab(login) {
  $('#loginTab').classList.toggle('active', login);
  $('#registerTab').classList.toggle('active', !login);
  $('#loginPane').classList.toggle('hidden', !login);
  $('#registerPane').classList.toggle('hidden', login);
}

export async function registerLocal() {
  const name = $('#registerName').value.trim();
  const mobile = $('#registerMobile').value.trim();
  const password = $('#registerPassword').value;
  const confirmation = $('#registerConfirm').value;
  const msg = $('#registerMsg');
  msg.textContent = '';
  msg.style.color = '';
  let problem = '';
  if (!name) problem = t('নাম লিখুন');
  else if (!mobileOK(mobile)) problem = t('সঠিক ১১ সংখ্যার মোবাইল নম্বর দিন');
  else if (password.length < 4) problem = t('পাসওয়ার্ড কমপক্ষে ৪ অক্ষরের দিন');
  else if (confirmation !== password) problem = t('দুই পাসওয়ার্ড মিলছে না');
  if (problem) {
    msg.textContent = problem;
    return;
  }
  const salt = uid();
  const hash = await digest(salt + password);
  saveAccount({ name, mobile, salt, hash });
  msg.textContent = t('লোকাল রেজিস্ট্রেশন সম্পন্ন। এখন লগইন করুন।');
  msg.style.color = 'var(--brand)';
  $('#loginMobile').value = mobile;
  setTimeout(() => $('#loginTab').click(), 500);
}

export async function login() {
  // Without the document there is nothing to sign in to; the form already says why.
  if (loadFailure()) return;
  const msg = $('#loginMsg');
  msg.textContent = '';
  const mobile = $('#loginMobile').value.trim();
  const password = $('#loginPassword').value;
  const account = getAccount();
  if (!account) {
    msg.textContent = t('প্রথমে রেজিস্টার করুন');
    return;
  }
  if (mobile !== String(account.mobile) || (await digest(account.salt + password)) !== account.hash) {
    msg.textContent = t('মোবাইল বা পাসওয়ার্ড সঠিক নয়');
    return;
  }
  // Signing in right after the window opened may come before the document is in: the
  // first page needs only what the reader sends ahead of it.
  await firstPageReady();
  startSession({ mobile: account.mobile, name: account.name });
  enterApp(account.name);
}

// While the sign-in window waits for the user, the app is drawn beneath it, unseen:
// signing in then only shows it, where it would otherwise draw and lay out the whole app
// in one long task. The app's frame is laid out first, then the navigation and the page,
// each a part per task (see layout-parts.js); signing in before they are all laid out
// shows the page's parts as they come, from the top.
let drawnAheadOn = null; // the local day the app was drawn ahead on, while it still holds
let layOutFrame = () => {}; // lay out at once the parts that still wait
let layOutPage = () => {};

const signedOut = () => $('#app').classList.contains('hidden');

// The page drawn, then laid out a few parts per task; what an earlier drawing left waiting
// (the navigation, which stays) is laid out first.
function drawFirstPage() {
  layOutPage();
  render();
  layOutPage = layOutInParts([$('#nav'), ...$('#content').children]);
}

export function drawAppAhead() {
  if (!signedOut()) return;
  $('#app').classList.add('ahead');
  const frame = [...$('#app > aside').children, ...$('#app header').children].filter((part) => part.id !== 'nav');
  layOutFrame = layOutInParts(frame, () => {
    if (!signedOut()) return; // signed in meanwhile
    drawFirstPage();
    drawnAheadOn = localDay();
  });
}

// Draws the page again where the user sees it. Drawn ahead and unseen, the app is drawn
// afresh on signing in instead, as it is when a new day has begun meanwhile (the office PC
// left at the sign-in overnight).
export function redrawIfShown() {
  if (signedOut()) drawnAheadOn = null;
  else render();
}

// Back to the sign-in window, with the app neither shown nor drawn beneath it.
export function showSignIn() {
  $('#app').classList.add('hidden');
  $('#app').classList.remove('ahead');
  $('#login').classList.remove('hidden');
}

export function enterApp(name) {
  layOutFrame(); // its heading takes the focus
  $('#login').classList.add('hidden');
  $('#app').classList.remove('hidden', 'ahead');
  $('#userName').textContent = name || 'QuendroSoft Administrator';
  fillToday();
  applyTheme();
  if (drawnAheadOn !== localDay()) drawFirstPage();
  drawnAheadOn = null;
  // Focused in the next frame: focused now, the app would be laid out inside this task.
  requestAnimationFrame(() => $('#pageTitle').focus());
}

export function logout() {
  endSession();
  location.reload();
}
