// Backups and restores through the real routes, with archives checked by and made with
// tools nobody here wrote: Info-ZIP zip/unzip, 7-Zip and Python's zipfile.
import { test, describe, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import {
  existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync,
} from 'node:fs';
import { tmpdir } from 'node:os';
import { request } from 'node:http';
import { basename, dirname, join } from 'node:path';
import { startHost, removeHome, localPath, isWindows, postFile } from './harness.mjs';

const toolEnv = { ...process.env, LANG: 'C.UTF-8', LC_ALL: 'C.UTF-8' };
const tool = (program, args, cwd) =>
  execFileSync(program, args, { cwd, env: toolEnv, stdio: ['ignore', 'pipe', 'pipe'] }).toString();
const python = (script, ...args) => tool('python3', ['-c', script, ...args]);

const DOCUMENT = '{"clients":[{"id":"c1","name":"রহিম"}],"deeds":[]}';
const BENGALI = 'দলিল.pdf';

// Every file under a folder: relative path -> content (as text).
function tree(folder) {
  const out = {};
  if (!existsSync(folder)) return out;
  for (const entry of readdirSync(folder, { recursive: true, withFileTypes: true })) {
    if (!entry.isFile()) continue;
    const full = join(entry.parentPath ?? entry.path, entry.name);
    out[full.slice(folder.length + 1)] = readFileSync(full, 'utf8');
  }
  return out;
}

function fill(folder, files) {
  rmSync(folder, { recursive: true, force: true });
  mkdirSync(folder, { recursive: true });
  for (const [name, content] of Object.entries(files)) {
    mkdirSync(dirname(join(folder, name)), { recursive: true });
    writeFileSync(join(folder, name), content);
  }
}

// Names, flags, methods and DOS times of an archive, as Python's zipfile sees them.
const listScript = `
import json, sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
print(json.dumps({"bad": z.testzip(), "entries": [
  {"name": i.filename, "flags": i.flag_bits, "method": i.compress_type,
   "time": list(i.date_time), "extra": len(i.extra), "made": i.create_version,
   "needed": i.extract_version, "attr": i.external_attr} for i in z.infolist()]}))
`;

describe('backup and restore', () => {
  let host;
  let scratch;
  before(async () => {
    host = await startHost();
    scratch = mkdtempSync(join(tmpdir(), 'zk-backup-http-'));
  });
  after(async () => {
    await host.stop();
    await removeHome(host.home);
    rmSync(scratch, { recursive: true, force: true });
  });

  const restore = (bytes, name) =>
    postFile(host, '/api/restore', bytes, name, { note: 'ignored' });
  // The reply's path as this machine reaches it (the Windows build reports C:\...).
  const backup = async () => {
    const reply = await host.api('/api/backup', { method: 'POST' });
    assert.equal(reply.status, 200, await reply.clone().text());
    const answer = await reply.json();
    return { ...answer, path: localPath(host.home, answer.path) };
  };
  const leftovers = () =>
    readdirSync(host.dataFolder).filter((n) => n.startsWith('restore-') || n.startsWith('attachments.previous'));

  test('a backup is packed in byte order and read cleanly by unzip, 7z and zipfile', async () => {
    writeFileSync(host.dataFile, DOCUMENT);
    fill(host.attachments, {
      'b.pdf': 'b', 'a.pdf': 'a', 'B.pdf': 'B', 'sub/c.pdf': 'c', [BENGALI]: 'bn', 'x~y.txt': 't',
    });
    mkdirSync(join(host.attachments, 'empty'));
    const { ok, path } = await backup();
    assert.equal(ok, true);
    assert.equal(dirname(path), join(host.home, 'Documents', 'Zarto-Kelpin-Backups'));
    assert.match(basename(path), /^Zarto-Kelpin-Backup-\d{8}-\d{6}\.zip$/);

    assert.match(tool('unzip', ['-t', path]), /No errors detected/);
    assert.match(tool('7z', ['t', path]), /Everything is Ok/);
    const listing = JSON.parse(python(listScript, path));
    assert.equal(listing.bad, null);
    assert.deepEqual(
      listing.entries.map((e) => e.name),
      ['zarto-data.json', 'attachments/B.pdf', 'attachments/a.pdf', 'attachments/b.pdf',
        'attachments/sub/c.pdf', 'attachments/x~y.txt', `attachments/${BENGALI}`],
    );
    for (const e of listing.entries) {
      const utf8 = e.name.includes('~') || e.name.includes(BENGALI);
      assert.equal(e.flags, utf8 ? 0x808 : 0x008, e.name);
      assert.deepEqual([e.method, e.extra, e.made, e.needed, e.attr], [8, 0, 20, 20, 0], e.name);
      assert.deepEqual(e.time, [1980, 0, 0, 0, 0, 0], e.name);
    }
    assert.equal(tool('unzip', ['-p', path, 'zarto-data.json']), DOCUMENT);
  });

  test('a document without records is backed up as the demo seed', async () => {
    writeFileSync(host.dataFile, '{"clients":[],"deeds":[]}');
    const { path } = await backup();
    const packed = tool('unzip', ['-p', path, 'zarto-data.json']);
    assert.equal(packed, readFileSync(host.dataFile, 'utf8'));
    assert.ok(JSON.parse(packed).clients.length > 0, 'the seed holds clients');
  });

  test('archives made by zip, 7z and zipfile (stored, Deflate, zip64) restore', async () => {
    const source = join(scratch, 'source');
    const files = { 'scan.pdf': 'p'.repeat(70000), [`sub/${BENGALI}`]: 'বাংলা লেখা', 'sub/deep/n.txt': 'n' };
    fill(join(source, 'attachments'), files);
    writeFileSync(join(source, 'zarto-data.json'), DOCUMENT);
    const made = join(scratch, 'made.zip');
    // Python's zipfile, walking the folder itself; for zip64, its limits are lowered to
    // nothing so that every size and offset and the end record take the zip64 forms.
    const zipfileScript = () => `
import os, sys, zipfile
if sys.argv[2] == 'zip64':
    zipfile.ZIP64_LIMIT = 0
    zipfile.ZIP_FILECOUNT_LIMIT = 0
method = zipfile.ZIP_STORED if sys.argv[2] == 'stored' else zipfile.ZIP_DEFLATED
with zipfile.ZipFile(sys.argv[1], 'w', method) as z:
    for root, dirs, names in os.walk('.'):
        for n in sorted(names):
            p = os.path.join(root, n)[2:]
            z.write(p, p)
`;
    const zipfileMaker = (mode) => () =>
      tool('python3', ['-c', zipfileScript(), made, mode], source);
    const makers = {
      'Info-ZIP zip': () => tool('zip', ['-r', '-q', made, 'zarto-data.json', 'attachments'], source),
      '7z': () => tool('7z', ['a', '-tzip', made, 'zarto-data.json', 'attachments'], source),
      'zipfile stored': zipfileMaker('stored'),
      'zipfile Deflate': zipfileMaker('deflate'),
      'zipfile zip64': zipfileMaker('zip64'),
    };
    for (const [maker, make] of Object.entries(makers)) {
      rmSync(made, { force: true });
      make();
      fill(host.attachments, { 'old.pdf': 'gone after the restore' });
      writeFileSync(host.dataFile, '{"clients":[{"id":"old"}]}');
      const reply = await restore(readFileSync(made), 'office.ZIP');
      const text = await reply.text();
      assert.equal(reply.status, 200, `${maker}: ${text}`);
      assert.ok(text.startsWith('{"data":{"clients":') && text.endsWith(',"ok":true}\n'), maker);
      assert.deepEqual(JSON.parse(text).data, JSON.parse(DOCUMENT), maker);
      assert.equal(readFileSync(host.dataFile, 'utf8'), DOCUMENT, maker);
      assert.deepEqual(tree(host.attachments), files, maker);
      assert.deepEqual(leftovers(), [], maker);
    }
  });

  test('hostile archives write nothing outside and change nothing when they fail', async () => {
    const hostile = join(scratch, 'hostile.zip');
    // Names exactly as given (zipfile would clean them on the way in otherwise).
    const build = (entries) => execFileSync('python3', ['-c', `
import json, sys, zipfile
with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:
    for name, data in json.load(sys.stdin):
        z.writestr(zipfile.ZipInfo(name), data, zipfile.ZIP_DEFLATED)
`, hostile], { input: JSON.stringify(entries) });
    const before = { 'keep.pdf': 'kept' };

    // Names that try to leave the folder are left out; the rest is unpacked.
    build([
      ['zarto-data.json', DOCUMENT], ['../evil1', 'x'], ['/tmp/evil2', 'x'], ['C:/evil3', 'x'],
      ['attachments/../evil4', 'x'], ['attachments/a/../../evil5', 'x'], ['attachments\\sub\\f.pdf', 'f'],
      ['Attachments/evil6', 'x'], ['attachments/../../../evil7', 'x'], ['attachments/ok.pdf', 'ok'],
    ]);
    fill(host.attachments, before);
    let reply = await restore(readFileSync(hostile), 'h.zip');
    assert.equal(reply.status, 200, await reply.text());
    assert.deepEqual(tree(host.attachments), { 'ok.pdf': 'ok', 'sub/f.pdf': 'f' });
    assert.equal(tool('find', [host.home, '-name', 'evil*']).trim(), '');
    assert.equal(existsSync('/tmp/evil2'), false);

    // Failures: the document and the attachments stay exactly as they were.
    build([['zarto-data.json', DOCUMENT], ['attachments/new.pdf', 'n'.repeat(5000)]]);
    const good = readFileSync(hostile);
    const wrongCrc = Buffer.from(good);
    const central = wrongCrc.readUInt32LE(wrongCrc.length - 6);
    const second = central + 46 + 'zarto-data.json'.length;
    wrongCrc.writeUInt32LE((wrongCrc.readUInt32LE(second + 16) ^ 1) >>> 0, second + 16);
    // A valid document one byte longer than the 256 MiB a document may have, made by
    // Python itself: passing it through JSON would hold this process up for seconds.
    execFileSync('python3', ['-c', `
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:
    doc = b'{"clients":[{"id":"cut"}]}'
    z.writestr('zarto-data.json', b' ' * (268435457 - len(doc)) + doc)
`, hostile]);
    const over256MiB = readFileSync(hostile);
    const cases = [
      ['wrong CRC of an attachment', wrongCrc, 'b.zip', /checksum/],
      ['truncated archive', good.subarray(0, good.length - 40), 'b.zip', /ZIP/],
      ['data entry over 256 MiB', over256MiB, 'b.zip', /larger than 256 MiB/],
      ['JSON inside a .zip name', Buffer.from(DOCUMENT), 'x.zip', /ZIP/],
      ['neither JSON nor ZIP', good, 'data.txt', /^JSON বা ZIP backup দিন\n$/],
      ['JSON whose top level is an array', Buffer.from('[{"clients":[]}]'), 'Backup.JSON', /object/],
      ['data entry elsewhere', null, 'b.zip', /^backup-এ zarto-data.json নেই\n$/],
    ];
    for (const [what, bytes, name, message] of cases) {
      if (bytes === null) build([['backup/zarto-data.json', DOCUMENT]]);
      fill(host.attachments, before);
      writeFileSync(host.dataFile, DOCUMENT);
      reply = await restore(bytes ?? readFileSync(hostile), name);
      assert.equal(reply.status, 400, what);
      assert.match(await reply.text(), message, what);
      assert.equal(readFileSync(host.dataFile, 'utf8'), DOCUMENT, what);
      assert.deepEqual(tree(host.attachments), before, what);
      assert.deepEqual(leftovers(), [], what);
    }
  });

  test('a JSON restore stores the uploaded bytes and answers with sorted keys', async () => {
    const uploaded = '{ "deeds": [{"id":"d1","deedNo":"12"}],\n  "clients": [] }';
    fill(host.attachments, { 'keep.pdf': 'kept' });
    const reply = await restore(Buffer.from(uploaded), 'C:\\office\\Backup.JSON');
    const text = await reply.text();
    assert.equal(reply.status, 200, text);
    assert.equal(text, '{"data":{"clients":[],"deeds":[{"deedNo":"12","id":"d1"}]},"ok":true}\n');
    const state = await host.api('/api/state');
    assert.equal(await state.text(), uploaded);
    assert.deepEqual(tree(host.attachments), { 'keep.pdf': 'kept' });
  });

  test('a restore form is not capped at 128 MiB; other methods get 405', async () => {
    const total = 134217728 + 1;
    const boundary = 'zkboundary';
    const head = `--${boundary}\r\nContent-Disposition: form-data; name="file"; filename="x.txt"\r\n` +
      'Content-Type: application/octet-stream\r\n\r\n';
    const tail = `\r\n--${boundary}--\r\n`;
    const body = Buffer.alloc(total, 'a');
    body.write(head, 0);
    body.write(tail, total - tail.length);
    // On a connection of its own: building the body keeps this process busy for long
    // enough that a kept-alive connection may have been closed meanwhile.
    const answer = await new Promise((resolve, reject) => {
      const req = request(`${host.origin}/api/restore`, {
        method: 'POST',
        agent: false,
        headers: { cookie: host.cookie, 'content-type': `multipart/form-data; boundary=${boundary}`, 'content-length': total },
      }, (res) => {
        let text = '';
        res.on('data', (d) => (text += d));
        res.on('end', () => resolve({ status: res.statusCode, text }));
      });
      req.on('error', reject);
      req.end(body);
    });
    assert.equal(answer.status, 400);
    assert.equal(answer.text, 'JSON বা ZIP backup দিন\n', 'read whole, then refused by name');
    assert.deepEqual(leftovers(), []);

    for (const [path, method] of [['/api/backup', 'GET'], ['/api/restore', 'PUT']]) {
      const reply = await host.api(path, { method });
      assert.equal(reply.status, 405, `${method} ${path}`);
      assert.equal(await reply.text(), '');
    }
  });
});

const ownHome = { skip: isWindows && 'Wine always sets USERPROFILE' };
test('without a home folder, backups go under the data folder', ownHome, async () => {
  const host = await startHost({ env: { HOME: undefined } });
  try {
    const reply = await host.api('/api/backup', { method: 'POST' });
    assert.equal(reply.status, 200);
    const path = localPath(host.home, (await reply.json()).path);
    assert.equal(dirname(path), join(host.dataFolder, 'Documents', 'Zarto-Kelpin-Backups'));
    assert.ok(existsSync(path));
  } finally {
    await host.stop();
    await removeHome(host.home);
  }
});
