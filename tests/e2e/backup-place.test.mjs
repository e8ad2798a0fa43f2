// The second backup place in a real browser against the real program: the dashboard's
// reminder of the last copy outside the PC in each of its states and its button, choosing
// the place on the settings page with the system's folder dialog (a stand-in zenity), the
// backup list's places and checks with a restore by name from the second place, and browser
// mode, which has no place.
import { test, describe, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { chmodSync, mkdtempSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { basename, join } from 'node:path';
import { localPath, makeHome, waitFor } from '../http/harness.mjs';
import {
  openPage, startBrowserAndHost, stopBrowserAndHost, toastMark, toastsSince, waitForToast,
} from './helpers.mjs';

const SESSION = { mobile: '01711000000', name: 'পরীক্ষক' };
const backupFolderOf = (home) => join(home, 'Documents', 'Zarto-Kelpin-Backups');

let browser;
let host;
// The second place: a folder on another file system than the program's data (tmpfs), so
// that its copies count as outside the data's disk.
let place;

// The folder dialog's stand-in: prints the folder the test put in $HOME/zenity.answer, as
// zenity prints the chosen one; without that file it is a cancelled dialog (exit 1).
// Shell builtins only: the program's PATH holds nothing but the stand-ins.
const ZENITY = '#!/bin/sh\n[ -f "$HOME/zenity.answer" ] || exit 1\nIFS= read -r folder < "$HOME/zenity.answer"\nprintf \'%s\\n\' "$folder"\n';

function answerDialog(folder) {
  const file = join(host.home, 'zenity.answer');
  if (folder === null) rmSync(file, { force: true });
  else writeFileSync(file, folder + '\n');
}

before(async () => {
  place = mkdtempSync('/dev/shm/zk-place-');
  const home = await makeHome();
  writeFileSync(join(home, 'bin', 'zenity'), ZENITY);
  chmodSync(join(home, 'bin', 'zenity'), 0o755);
  // A display name is all the host asks for before it shows a dialog: the stand-in needs none.
  ({ browser, host } = await startBrowserAndHost({ home, env: { DISPLAY: ':424242' } }));
  // The start backup of a new office comes first; the tests count on a quiet folder.
  await waitFor(async () => (await (await host.api('/api/backups')).json()).backups.length > 0);
  await waitFor(async () => (await (await host.api('/api/progress')).json()).operation === '');
});

after(async () => {
  await stopBrowserAndHost(browser, host);
  if (place) rmSync(place, { recursive: true, force: true });
});

async function getPlace() {
  const reply = await host.api('/api/backup-place');
  assert.equal(reply.status, 200);
  return reply.json();
}

async function setPlace(fields) {
  const reply = await host.api('/api/backup-place', {
    method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify(fields),
  });
  assert.equal(reply.status, 200, await reply.clone().text());
  return reply.json();
}

async function store(doc) {
  const text = JSON.stringify(doc);
  const reply = await host.api('/api/state', { method: 'POST', headers: { 'content-type': 'application/json' }, body: text });
  assert.equal(reply.status, 204);
  return text;
}

const docWith = (name) => ({ clients: [{ id: 'c1', name }], settings: { language: 'bn' }, audit: [] });

// A backup made through the host's route; its archive's name and its copy's report.
async function backupNow() {
  const reply = await host.api('/api/backup', { method: 'POST' });
  assert.equal(reply.status, 200);
  const { path, copy } = await reply.json();
  return { name: basename(localPath(host.home, path)), copy };
}

// The client in desktop mode, signed in, on its dashboard, in a context of its own; the
// confirmations it asks are accepted and their texts kept in `page.dialogs`.
async function openApp(url = host.url) {
  const context = await browser.newContext({ viewport: { width: 1100, height: 900 } });
  await context.addInitScript((s) => sessionStorage.setItem('zarto_kelpin_session_v4', JSON.stringify(s)), SESSION);
  const page = await openPage(context, url);
  page.dialogs = [];
  page.on('dialog', (d) => page.dialogs.push(d.message()));
  await page.waitForSelector('#app:not(.hidden) #content .dashboard-heading');
  return { context, page };
}

// Waits until the reminder shows `state` with `text`, and tells whether its text is in
// another colour than the panel's own (the warning colour).
async function reminderShows(page, state, text) {
  await page.waitForFunction(([s, want]) => {
    const panel = document.querySelector('#placeReminder');
    return panel?.dataset.state === s && panel.querySelector('.place-when').textContent === want;
  }, [state, text]);
  return page.evaluate(() => {
    const panel = document.querySelector('#placeReminder');
    return { warned: getComputedStyle(panel.querySelector('.place-when')).color !== getComputedStyle(panel).color,
      button: panel.querySelector('button').textContent };
  });
}

// The time a file written to the place now is stamped with. The reminder counts from its
// copies' file times, which come from the system's clock, as every other time here does,
// except under tools/loaded-test --midnight: there the file times keep the real clock.
function fileTimeNow() {
  const probe = join(place, '.now');
  writeFileSync(probe, '');
  const { mtime } = statSync(probe);
  rmSync(probe);
  return mtime;
}

describe('second backup place', () => {
  test('the reminder: never in the warning colour, then its button makes a copy and shows today', async () => {
    await setPlace({ folder: '', remindDays: 7 });
    const { context, page } = await openApp();
    try {
      let shown = await reminderShows(page, 'never', 'শেষ বাইরের কপি: এখনো হয়নি');
      assert.deepEqual(shown, { warned: true, button: 'দ্বিতীয় জায়গা বাছুন' }, 'without a place the button picks one');

      // A place without a copy yet is still "never", and the button now makes one.
      await setPlace({ folder: place });
      await page.reload();
      shown = await reminderShows(page, 'never', 'শেষ বাইরের কপি: এখনো হয়নি');
      assert.deepEqual(shown, { warned: true, button: 'এখনই বাইরের কপি নিন' });

      // The page's day is the one the copy's file time falls on.
      await page.clock.setFixedTime(fileTimeNow());
      const mark = await toastMark(page);
      await page.click('#placeReminder [data-backup-now]');
      await waitForToast(page, mark, 'দ্বিতীয় জায়গায় কপি ও যাচাই হয়েছে');
      shown = await reminderShows(page, 'recent', 'শেষ বাইরের কপি: আজ');
      assert.equal(shown.warned, false, 'a fresh copy is not a warning');
      const newest = (await (await host.api('/api/backups')).json()).backups[0];
      assert.deepEqual(newest.places, ['main', 'second']);
      assert.deepEqual(readFileSync(join(place, newest.name)), readFileSync(join(backupFolderOf(host.home), newest.name)));
    } finally {
      await context.close();
      await setPlace({ folder: '', remindDays: 7 });
    }
  });

  // Rather than waiting twelve days, the page's clock stands twelve calendar days after the
  // copy's own time (so a run that crosses midnight counts the same).
  test('the reminder counts calendar days: 12 days after the copy is past 7 and within 30', async () => {
    await setPlace({ folder: place, remindDays: 7 });
    assert.equal((await backupNow()).copy.state, 'copied');
    const { lastOutsideCopy } = await getPlace();
    assert.notEqual(lastOutsideCopy, null);
    const later = new Date(lastOutsideCopy);
    later.setDate(later.getDate() + 12);
    const { context, page } = await openApp();
    try {
      await page.clock.setFixedTime(later);
      await page.reload();
      let shown = await reminderShows(page, 'late', 'শেষ বাইরের কপি: ১২ দিন আগে');
      assert.equal(shown.warned, true);
      await setPlace({ remindDays: 30 });
      await page.reload();
      shown = await reminderShows(page, 'recent', 'শেষ বাইরের কপি: ১২ দিন আগে');
      assert.equal(shown.warned, false);
      await page.click('#langBtn');
      await reminderShows(page, 'recent', 'Last copy outside the PC: 12 days ago');
      await page.click('#langBtn');
      await reminderShows(page, 'recent', 'শেষ বাইরের কপি: ১২ দিন আগে');
    } finally {
      await context.close();
      await setPlace({ folder: '', remindDays: 7 });
    }
  });

  test('settings: the folder dialog sets the place, a cancelled or bad choice changes nothing; days and clearing', async () => {
    await setPlace({ folder: '', remindDays: 7 });
    const { context, page } = await openApp();
    try {
      await page.click('#nav [data-nav="settings"]');
      await page.waitForFunction(() => document.querySelector('#placeFolder')?.textContent === 'বাছা হয়নি');
      assert.equal(await page.inputValue('#remindDays'), '৭');
      const choose = async () => {
        const answered = page.waitForResponse((r) => r.url().endsWith('/api/backup-place/choose'));
        await page.click('#placeSection button:has-text("দ্বিতীয় জায়গা বাছুন")');
        return answered;
      };

      answerDialog(null);
      let mark = await toastMark(page);
      assert.equal((await choose()).status(), 200);
      await page.waitForSelector('#placeSection [data-choose-place]:not([disabled])');
      assert.equal((await getPlace()).folder, '', 'a cancelled dialog sets nothing');
      assert.equal(await page.textContent('#placeFolder'), 'বাছা হয়নি');
      assert.deepEqual(await toastsSince(page, mark), [], 'and says nothing');

      // A folder inside the data folder is no place for a copy that must outlive the disk.
      answerDialog(host.dataFolder);
      assert.equal((await choose()).status(), 400);
      await waitForToast(page, mark, { prefix: 'ব্যর্থ হয়েছে: ', bad: true });
      assert.equal((await getPlace()).folder, '');

      answerDialog(place);
      mark = await toastMark(page);
      assert.equal((await choose()).status(), 200);
      await waitForToast(page, mark, `দ্বিতীয় জায়গা রাখা হয়েছে: ${place}`);
      assert.equal(await page.textContent('#placeFolder'), place);
      assert.equal(await page.textContent('#placePresence'), 'পাওয়া যাচ্ছে');
      assert.equal((await getPlace()).folder, place);

      await page.fill('#remindDays', '১৪');
      mark = await toastMark(page);
      await page.click('[data-save-remind-days]');
      await waitForToast(page, mark, 'সতর্কতার দিন সংরক্ষণ হয়েছে');
      assert.equal((await getPlace()).remindDays, 14);
      for (const bad of ['০', '৩৬৬', '1.5', '']) {
        await page.fill('#remindDays', bad);
        mark = await toastMark(page);
        await page.click('[data-save-remind-days]');
        await waitForToast(page, mark, 'ব্যর্থ হয়েছে: দিনের সংখ্যা ১ থেকে ৩৬৫ এর মধ্যে পূর্ণ সংখ্যা হতে হবে');
      }
      assert.equal((await getPlace()).remindDays, 14);

      mark = await toastMark(page);
      await page.click('[data-clear-place]');
      await waitForToast(page, mark, 'দ্বিতীয় জায়গা সরানো হয়েছে');
      assert.equal(page.dialogs.length, 1, 'clearing asked first');
      assert.equal(await page.textContent('#placeFolder'), 'বাছা হয়নি');
      assert.equal(await page.isDisabled('[data-clear-place]'), true);
      assert.equal((await getPlace()).folder, '');
    } finally {
      await context.close();
      answerDialog(null);
      await setPlace({ folder: '', remindDays: 7 });
    }
  });

  test('the backup list marks each archive\'s places and checks, and restores by name from the second place', async () => {
    await setPlace({ folder: place });
    const kept = await store(docWith('দ্বিতীয় জায়গার ক্লায়েন্ট'));
    const made = await backupNow();
    assert.deepEqual(made.copy, { state: 'copied', error: null });
    await store(docWith('নতুন ক্লায়েন্ট'));
    const { context, page } = await openApp();
    try {
      const row = page.locator(`#backupList tr:has([data-restore-named="${made.name}"])`);
      const marks = () => row.locator('[data-place]').evaluateAll((els) =>
        els.map((el) => [el.dataset.place, el.dataset.check, el.textContent]));
      const buttons = () => row.locator('button').evaluateAll((els) => els.map((el) => [el.dataset.restorePlace, el.textContent]));
      const showList = async () => {
        await page.click('#nav [data-nav="settings"]');
        await row.waitFor();
      };
      await showList();
      assert.deepEqual(await marks(), [
        ['main', 'passed', 'মূল ফোল্ডার: যাচাই হয়েছে'], ['second', 'passed', 'দ্বিতীয় জায়গা: যাচাই হয়েছে']]);
      assert.deepEqual(await buttons(), [['main', 'রিস্টোর'], ['second', 'দ্বিতীয় জায়গা থেকে রিস্টোর']]);

      // Gone from the backup folder (the disk died, say): the second place still has it.
      rmSync(join(backupFolderOf(host.home), made.name));
      await page.click('#nav [data-nav="dashboard"]');
      await showList();
      assert.deepEqual(await marks(), [['second', 'passed', 'দ্বিতীয় জায়গা: যাচাই হয়েছে']]);
      assert.deepEqual(await buttons(), [['second', 'দ্বিতীয় জায়গা থেকে রিস্টোর']]);

      const mark = await toastMark(page);
      await row.locator('button').click();
      await waitForToast(page, mark, { prefix: 'ব্যাকআপ রিস্টোর হয়েছে' });
      assert.match(page.dialogs.at(-1), new RegExp(`${made.name} \\(দ্বিতীয় জায়গা\\)$`));
      assert.equal(readFileSync(host.dataFile, 'utf8'), kept);
      await page.click('#nav [data-nav="clients"]');
      await page.waitForSelector('#content:has-text("দ্বিতীয় জায়গার ক্লায়েন্ট")');
    } finally {
      await context.close();
      await setPlace({ folder: '' });
    }
  });

  test('browser mode has no second place and says where it is', async () => {
    const { context, page } = await openApp(`${host.origin}/?web=1`);
    try {
      assert.equal(await page.locator('#placeReminder').count(), 0, 'no reminder on the dashboard');
      await page.click('#nav [data-nav="settings"]');
      assert.match(await page.textContent('#placeSection'), /দ্বিতীয় ব্যাকআপ জায়গা শুধু ডেস্কটপ প্রোগ্রামে রাখা যায়/);
      assert.equal(await page.locator('#placeSection button').count(), 0);
      const refused = await page.evaluate(() => Promise.all(['getBackupPlace', 'chooseBackupPlace', 'setBackupPlace']
        .map((call) => window.zartoAPI[call]({ folder: '' }).then(() => 'done', (e) => e.message))));
      for (const message of refused) assert.match(message, /desktop program/);
    } finally {
      await context.close();
    }
  });
});
