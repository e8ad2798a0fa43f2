// The backup folder as a source of restores, automatic backups and their policy, the
// progress report, and restores that must change nothing when any part of them fails.
import { test, describe, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { createHash, randomBytes } from 'node:crypto';
import {
  existsSync, mkdirSync, readFileSync, readdirSync, rmSync, statSync, utimesSync, writeFileSync,
} from 'node:fs';
import { request } from 'node:http';
import { basename, join } from 'node:path';
import { crc32, deflateRawSync } from 'node:zlib';
import { startHost, removeHome, makeHome, folders, localPath, nativePath, waitFor, postFile } from './harness.mjs';

const MiB = 1 << 20;
const DOCUMENT = '{"clients":[{"id":"c1","name":"রহিম"}],"deeds":[]}';
const OTHER = '{"clients":[{"id":"c2","name":"করিম"}],"deeds":[]}';
const HOUR = 3600 * 1000;

const backupFolderOf = (home) => join(home, 'Documents', 'Zarto-Kelpin-Backups');
const sha = (bytes) => createHash('sha256').update(bytes).digest('hex');

// Every file and folder under `folder`: relative path -> "dir" or the content's hash.
function listing(folder) {
  const out = {};
  if (!existsSync(folder)) return out;
  for (const entry of readdirSync(folder, { recursive: true, withFileTypes: true })) {
    const full = join(entry.parentPath ?? entry.path, entry.name);
    out[full.slice(folder.length + 1)] = entry.isDirectory() ? 'dir' : sha(readFileSync(full));
  }
  return out;
}

function fill(folder, files) {
  rmSync(folder, { recursive: true, force: true });
  mkdirSync(folder, { recursive: true });
  for (const [name, content] of Object.entries(files)) writeFileSync(join(folder, name), content);
}

// A ZIP archive put together by hand, so that it can lie: `declared` overrides the
// uncompressed size the central directory gives (zip64 when it does not fit 32 bits),
// `method` may be one no reader supports.
function zipOf(entries) {
  const locals = [];
  const centrals = [];
  let offset = 0;
  for (const { name, data = '', method = 8, declared } of entries) {
    const raw = Buffer.from(data);
    const packed = method === 8 ? deflateRawSync(raw) : raw;
    const size = declared ?? raw.length;
    const big = size >= 0xffffffff;
    const nameBytes = Buffer.from(name);
    const local = Buffer.alloc(30);
    local.writeUInt32LE(0x04034b50, 0);
    local.writeUInt16LE(20, 4);
    local.writeUInt16LE(method, 8);
    local.writeUInt32LE(crc32(raw), 14);
    local.writeUInt32LE(packed.length, 18);
    local.writeUInt32LE(big ? 0xffffffff : size, 22);
    local.writeUInt16LE(nameBytes.length, 26);
    locals.push(local, nameBytes, packed);
    const extra = Buffer.alloc(big ? 12 : 0);
    if (big) {
      extra.writeUInt16LE(1, 0);
      extra.writeUInt16LE(8, 2);
      extra.writeBigUInt64LE(BigInt(size), 4);
    }
    const central = Buffer.alloc(46);
    central.writeUInt32LE(0x02014b50, 0);
    central.writeUInt16LE(20, 4);
    central.writeUInt16LE(20, 6);
    central.writeUInt16LE(method, 10);
    central.writeUInt32LE(crc32(raw), 16);
    central.writeUInt32LE(packed.length, 20);
    central.writeUInt32LE(big ? 0xffffffff : size, 24);
    central.writeUInt16LE(nameBytes.length, 28);
    central.writeUInt16LE(extra.length, 30);
    central.writeUInt32LE(offset, 42);
    centrals.push(central, nameBytes, extra);
    offset += 30 + nameBytes.length + packed.length;
  }
  const directory = Buffer.concat(centrals);
  const end = Buffer.alloc(22);
  end.writeUInt32LE(0x06054b50, 0);
  end.writeUInt16LE(entries.length, 8);
  end.writeUInt16LE(entries.length, 10);
  end.writeUInt32LE(directory.length, 12);
  end.writeUInt32LE(offset, 16);
  return Buffer.concat([...locals, directory, end]);
}

// An archive whose zip64 end record claims `count` entries over a directory of the
// size that many would take (zeros: only the claim is read before the refusal).
function archiveClaiming(count) {
  const directorySize = count * 46;
  const record = Buffer.alloc(56 + 20 + 22);
  record.writeUInt32LE(0x06064b50, 0);
  record.writeBigUInt64LE(44n, 4);
  record.writeUInt16LE(45, 12);
  record.writeUInt16LE(45, 14);
  record.writeBigUInt64LE(BigInt(count), 24);
  record.writeBigUInt64LE(BigInt(count), 32);
  record.writeBigUInt64LE(BigInt(directorySize), 40);
  record.writeBigUInt64LE(0n, 48);
  record.writeUInt32LE(0x07064b50, 56);
  record.writeBigUInt64LE(BigInt(directorySize), 64);
  record.writeUInt32LE(1, 72);
  record.writeUInt32LE(0x06054b50, 76);
  record.writeUInt16LE(0xffff, 84);
  record.writeUInt16LE(0xffff, 86);
  record.writeUInt32LE(0xffffffff, 88);
  record.writeUInt32LE(0xffffffff, 92);
  return Buffer.concat([Buffer.alloc(directorySize), record]);
}

const listBackups = async (host) => {
  const reply = await host.api('/api/backups');
  assert.equal(reply.status, 200);
  return (await reply.json()).backups;
};

const restoreByName = (host, body) => host.api('/api/backups/restore', {
  method: 'POST',
  headers: { 'content-type': 'application/json' },
  body: typeof body === 'string' ? body : JSON.stringify(body),
});

describe('restores from the backup folder', () => {
  let host;
  let folder;
  before(async () => {
    host = await startHost();
    folder = backupFolderOf(host.home);
    // The first start of an office takes a backup at once; let it finish first.
    await waitFor(async () => (await listBackups(host)).some((b) => b.automatic), { what: 'the start backup' });
    await waitFor(async () => (await (await host.api('/api/progress')).json()).operation === '');
  });
  after(async () => {
    await host.stop();
    await removeHome(host.home);
  });

  const leftovers = () => readdirSync(host.dataFolder)
    .filter((n) => /^(restore-|attachments\.)/.test(n));

  test('an archive above 128 MiB restores through the upload and by name', async () => {
    const big = randomBytes(140 * MiB);
    fill(host.attachments, { 'scan.bin': big, 'note.txt': 'নোট' });
    writeFileSync(host.dataFile, DOCUMENT);
    const made = await host.api('/api/backup', { method: 'POST' });
    assert.equal(made.status, 200);
    const archive = localPath(host.home, (await made.json()).path);
    assert.ok(statSync(archive).size > 128 * MiB);
    const wanted = listing(host.attachments);

    const restores = {
      upload: () => postFile(host, '/api/restore', readFileSync(archive), 'office.zip'),
      'by name': () => restoreByName(host, { name: basename(archive) }),
    };
    for (const [how, restore] of Object.entries(restores)) {
      fill(host.attachments, { 'other.pdf': 'replaced by the restore' });
      writeFileSync(host.dataFile, OTHER);
      const reply = await restore();
      const text = await reply.text();
      assert.equal(reply.status, 200, `${how}: ${text}`);
      assert.equal(text, `{"data":${DOCUMENT},"ok":true}\n`, how);
      assert.equal(readFileSync(host.dataFile, 'utf8'), DOCUMENT, how);
      assert.deepEqual(listing(host.attachments), wanted, how);
      assert.deepEqual(leftovers(), [], how);
    }
    assert.ok(existsSync(archive), 'a restore by name leaves the archive in place');
    rmSync(archive);
  });

  test('the listing holds only archives, newest first, and only listed names restore', async () => {
    rmSync(folder, { recursive: true, force: true });
    writeFileSync(host.dataFile, DOCUMENT);
    fill(host.attachments, { 'keep.pdf': 'kept' });
    const made = await host.api('/api/backup', { method: 'POST' });
    const manual = basename(localPath(host.home, (await made.json()).path));
    const older = 'Zarto-Kelpin-Backup-20240101-000000-auto.zip';
    writeFileSync(join(folder, older), zipOf([{ name: 'zarto-data.json', data: OTHER }]));
    utimesSync(join(folder, older), new Date(Date.now() - 48 * HOUR), new Date(Date.now() - 48 * HOUR));
    // Look-alikes that must never be listed nor restored.
    for (const name of ['notes.zip', 'Zarto-Kelpin-Backup-2024.zip', 'Zarto-Kelpin-Backup-20240101-000000.ZIP',
      'Zarto-Kelpin-Backup-20240101-000000-manual.zip']) {
      writeFileSync(join(folder, name), zipOf([{ name: 'zarto-data.json', data: OTHER }]));
    }
    mkdirSync(join(folder, 'Zarto-Kelpin-Backup-20230101-000000.zip'));

    const list = await listBackups(host);
    assert.deepEqual(list.map((b) => [b.name, b.automatic]), [[manual, false], [older, true]]);
    for (const b of list) {
      assert.equal(b.size, statSync(join(folder, b.name)).size, b.name);
      assert.match(b.modified, /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d$/, b.name);
      const shown = Date.parse(b.modified);
      assert.ok(Math.abs(shown - statSync(join(folder, b.name)).mtimeMs) < 1000, b.name);
    }

    const before = listing(host.dataFolder);
    const refused = [
      ['a name with a folder', `../Zarto-Kelpin-Backups/${manual}`],
      ['a full path', nativePath(host.home, join(folder, manual))],
      ['a parent reference', '..'],
      ['an empty name', ''],
      ['a missing archive', 'Zarto-Kelpin-Backup-19990101-000000.zip'],
      ['a folder named like an archive', 'Zarto-Kelpin-Backup-20230101-000000.zip'],
      ['a file that is no backup', 'notes.zip'],
      ['another letter case', manual.toLowerCase()],
      ['a number', 42],
      ['no name', undefined],
      ['not JSON', 'name=x'],
    ];
    for (const [what, name] of refused) {
      const body = name === undefined ? {} : what === 'not JSON' ? name : { name };
      const reply = await restoreByName(host, body);
      assert.equal(reply.status, 400, what);
      assert.ok((await reply.text()).length > 1, what);
      assert.deepEqual(listing(host.dataFolder), before, what);
    }

    const reply = await restoreByName(host, { name: older });
    assert.equal(reply.status, 200);
    assert.equal(readFileSync(host.dataFile, 'utf8'), OTHER);
    assert.deepEqual(listing(host.attachments), {}, 'the archive held no attachments');
    for (const [path, method] of [['/api/backups', 'POST'], ['/api/backups/restore', 'GET'], ['/api/progress', 'POST']]) {
      assert.equal((await host.api(path, { method })).status, 405, `${method} ${path}`);
    }
  });

  test('a restore that fails anywhere changes nothing and leaves no staging folder', async () => {
    const data = { name: 'zarto-data.json', data: DOCUMENT };
    const cases = [
      ['an attachment file that cannot be created', [data, { name: 'attachments/a', data: 'file' },
        { name: 'attachments/a/b.pdf', data: 'under a file' }], /cannot unpack/],
      ['an entry inflating beyond its declared size', [data, { name: 'attachments/x.pdf', data: 'x'.repeat(5000), declared: 100 }],
        /more data than its recorded size/],
      ['a method no reader knows', [data, { name: 'attachments/y.pdf', data: 'y', method: 12 }], /method/],
      // Too little disk is the host's failure, not the archive's.
      ['declared sizes beyond the free disk space', [{ name: 'attachments/first.pdf', data: 'f' }, data,
        { name: 'attachments/huge.pdf', data: 'h', declared: 2 ** 50 }], /free disk space/, 500],
      ['more than 1,000,000 entries', archiveClaiming(1_000_001), /1000001 entries/],
    ];
    for (const [what, entries, message, status = 400] of cases) {
      const bytes = Buffer.isBuffer(entries) ? entries : zipOf(entries);
      writeFileSync(join(folder, 'Zarto-Kelpin-Backup-20200101-000000.zip'), bytes);
      for (const [how, restore] of [
        ['upload', () => postFile(host, '/api/restore', bytes, 'b.zip')],
        ['by name', () => restoreByName(host, { name: 'Zarto-Kelpin-Backup-20200101-000000.zip' })],
      ]) {
        fill(host.attachments, { 'keep.pdf': 'kept' });
        writeFileSync(host.dataFile, OTHER);
        const before = listing(host.dataFolder);
        const reply = await restore();
        assert.equal(reply.status, status, `${what} (${how})`);
        assert.match(await reply.text(), message, `${what} (${how})`);
        assert.deepEqual(listing(host.dataFolder), before, `${what} (${how})`);
      }
    }
  });

  test('an upload declared larger than the free disk space is refused before it is written', async () => {
    const before = listing(host.dataFolder);
    const status = await new Promise((resolve, reject) => {
      const req = request(`${host.origin}/api/restore`, {
        method: 'POST',
        headers: {
          cookie: host.cookie,
          'content-type': 'multipart/form-data; boundary=x',
          'content-length': String(2 ** 52),
        },
      }, (reply) => {
        reply.resume();
        resolve(reply.statusCode);
        req.destroy();
      });
      req.on('error', reject);
      req.write('--x\r\n');
    });
    assert.equal(status, 500);
    assert.deepEqual(listing(host.dataFolder), before);
  });

  test('progress reports a restore while its upload is still arriving', async () => {
    writeFileSync(host.dataFile, DOCUMENT);
    fill(host.attachments, { 'a.bin': randomBytes(4 * MiB) });
    const made = await host.api('/api/backup', { method: 'POST' });
    const archive = readFileSync(localPath(host.home, (await made.json()).path));
    const head = Buffer.from('--zk\r\nContent-Disposition: form-data; name="file"; filename="b.zip"\r\n\r\n');
    const form = Buffer.concat([head, archive, Buffer.from('\r\n--zk--\r\n')]);
    const half = form.length >> 1;

    let req;
    const replied = new Promise((resolve, reject) => {
      req = request(`${host.origin}/api/restore`, {
        method: 'POST',
        headers: { cookie: host.cookie, 'content-type': 'multipart/form-data; boundary=zk', 'content-length': form.length },
      }, (reply) => {
        let text = '';
        reply.on('data', (d) => (text += d));
        reply.on('end', () => resolve({ status: reply.statusCode, text }));
      });
      req.on('error', reject);
    });
    req.write(form.subarray(0, half));
    const seen = await waitFor(async () => {
      const p = await (await host.api('/api/progress')).json();
      return p.operation === 'restore' && p.done > 0 ? p : null;
    }, { what: 'progress of the upload' });
    assert.equal(seen.total, form.length);
    assert.ok(seen.done <= half, `${seen.done} of ${half} sent`);
    req.end(form.subarray(half));
    const { status, text } = await replied;
    assert.equal(status, 200, text);
    assert.deepEqual(await (await host.api('/api/progress')).json(), { done: 0, operation: '', total: 0 });
  });
});

describe('automatic backups', () => {
  // Fake archives: only names and times matter until one is restored.
  function plant(home, archives) {
    const folder = backupFolderOf(home);
    mkdirSync(folder, { recursive: true });
    for (const [name, hoursAgo] of archives) {
      writeFileSync(join(folder, name), `archive ${name}`);
      const when = new Date(Date.now() - hoursAgo * HOUR);
      utimesSync(join(folder, name), when, when);
    }
  }
  const names = (home) => readdirSync(backupFolderOf(home)).sort();
  const autoNames = (home) => names(home).filter((n) => /-\d{8}-\d{6}-auto\.zip$/.test(n));

  async function startWith(archives, policy) {
    const home = await makeHome();
    plant(home, archives);
    if (policy) {
      const { dataFolder } = folders(home);
      mkdirSync(dataFolder, { recursive: true });
      writeFileSync(join(dataFolder, 'backup-policy.json'), JSON.stringify(policy));
    }
    return startHost({ home });
  }

  test('at start, a backup is taken only when the newest archive is a day old or there is none', async () => {
    const cases = [
      ['no archive', [], undefined, true],
      ['an archive an hour old', [['Zarto-Kelpin-Backup-20240101-000000.zip', 1]], undefined, false],
      ['an automatic archive an hour old, an older manual one',
        [['Zarto-Kelpin-Backup-20240101-000000-auto.zip', 1], ['Zarto-Kelpin-Backup-20230101-000000.zip', 90]], undefined, false],
      ['an archive 25 hours old', [['Zarto-Kelpin-Backup-20240101-000000.zip', 25]], undefined, true],
      ['automatic backups turned off', [], { automatic: false, keep: 10 }, false],
    ];
    for (const [what, archives, policy, expected] of cases) {
      const host = await startWith(archives, policy);
      try {
        const planted = archives.map(([n]) => n).sort();
        if (expected) {
          const made = await waitFor(() => autoNames(host.home).find((n) => !planted.includes(n)), { what });
          await waitFor(async () => (await listBackups(host)).some((b) => b.name === made), { what });
          const list = await listBackups(host);
          assert.equal(list[0].name, made, `${what}: the new archive is listed first`);
          assert.equal(list[0].automatic, true, what);
        } else {
          // The decision is made before the app window opens, so by now it is final.
          assert.equal((await (await host.api('/api/progress')).json()).operation, '', what);
          assert.deepEqual(names(host.home), planted, what);
        }
      } finally {
        await host.stop();
        await removeHome(host.home);
      }
    }
  });

  test('after an automatic backup only the newest automatic archives beyond the policy go', async () => {
    const manual = [['Zarto-Kelpin-Backup-20230101-000000.zip', 200], ['Zarto-Kelpin-Backup-20240105-000000.zip', 26]];
    const automatic = [['Zarto-Kelpin-Backup-20240104-000000-auto.zip', 30], ['Zarto-Kelpin-Backup-20240103-000000-auto.zip', 40],
      ['Zarto-Kelpin-Backup-20240102-000000-auto.zip', 50]];
    const host = await startWith([...manual, ...automatic], { automatic: true, keep: 2 });
    try {
      const expected = (made) => [...manual.map(([n]) => n), automatic[0][0], made].sort();
      await waitFor(() => {
        const made = autoNames(host.home).find((n) => !automatic.some(([a]) => a === n));
        return made && JSON.stringify(names(host.home)) === JSON.stringify(expected(made));
      }, { what: 'the backup and the pruning' });
      for (const [name] of manual) {
        assert.equal(readFileSync(join(backupFolderOf(host.home), name), 'utf8'), `archive ${name}`);
      }
    } finally {
      await host.stop();
      await removeHome(host.home);
    }
  });

  test('the policy route keeps a valid policy and refuses anything else', async () => {
    const host = await startHost();
    const policyFile = join(host.dataFolder, 'backup-policy.json');
    const post = (body) => host.api('/api/backup-policy', {
      method: 'POST', headers: { 'content-type': 'application/json' }, body,
    });
    try {
      assert.deepEqual(await (await host.api('/api/backup-policy')).json(), { automatic: true, keep: 10 });
      const bad = ['{"automatic":true,"keep":0}', '{"automatic":true,"keep":101}', '{"automatic":true,"keep":1.5}',
        '{"automatic":true,"keep":"10"}', '{"automatic":true}', '{"keep":10}', '{"automatic":"no","keep":10}',
        '[true,10]', 'automatic=true', '', '{"automatic":true,"keep":-1}', '{"automatic":true,"keep":18446744073709551617}'];
      for (const body of bad) {
        const reply = await post(body);
        assert.equal(reply.status, 400, body);
        assert.equal(existsSync(policyFile), false, body);
      }
      for (const policy of [{ automatic: false, keep: 1 }, { automatic: true, keep: 100 }]) {
        const reply = await post(JSON.stringify(policy));
        assert.equal(reply.status, 200);
        assert.deepEqual(await reply.json(), { ...policy, ok: true });
        assert.deepEqual(await (await host.api('/api/backup-policy')).json(), policy);
        assert.deepEqual(JSON.parse(readFileSync(policyFile, 'utf8')), policy);
      }
      assert.equal((await host.api('/api/backup-policy', { method: 'PUT' })).status, 405);
    } finally {
      await host.stop();
      await removeHome(host.home);
    }
  });
});
