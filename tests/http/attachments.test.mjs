// The attachment store over HTTP: uploads by curl and by hand-built forms, the name
// rules, the 64 MiB cap, delete and open with their tokens, the served file's headers,
// and that nothing lands outside the attachments folder.
import { test, describe, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { connect } from 'node:net';
import { existsSync, mkdirSync, readFileSync, readdirSync, rmSync, writeFileSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { tmpdir } from 'node:os';
import { startHost, removeHome, listing, postBody, waitFor } from './harness.mjs';

const BOUNDARY = '----zkFormBoundary7MA4YWxk';
const FORM_TYPE = `multipart/form-data; boundary=${BOUNDARY}`;
const CAP = 64 * 1024 * 1024;

// A multipart body; each part is { name, fileName?, data }. File names go in raw, as
// browsers send them.
function form(parts, { close = true } = {}) {
  const pieces = [];
  for (const p of parts) {
    let head = `--${BOUNDARY}\r\nContent-Disposition: form-data; name="${p.name}"`;
    if (p.fileName !== undefined) head += `; filename="${p.fileName}"`;
    head += '\r\n';
    if (p.fileName !== undefined) head += 'Content-Type: application/octet-stream\r\n';
    pieces.push(Buffer.from(head + '\r\n', 'utf8'), Buffer.from(p.data ?? ''), Buffer.from('\r\n'));
  }
  if (close) pieces.push(Buffer.from(`--${BOUNDARY}--\r\n`));
  return Buffer.concat(pieces);
}

function filePart(fileName, data) {
  return form([{ name: 'title', data: 'ignored title' }, { name: 'file', fileName, data }]);
}

function curl(args) {
  return new Promise((resolve, reject) => {
    execFile('curl', ['-sS', ...args], { encoding: 'buffer', maxBuffer: 1 << 20 }, (error, stdout, stderr) =>
      error ? reject(new Error(stderr.toString())) : resolve(stdout),
    );
  });
}

describe('attachment store', () => {
  let host;
  let outsideBefore;

  // Every file under the data folder but inside the attachments folder.
  const filesOutsideAttachments = () => {
    const list = [];
    const walk = (dir) => {
      for (const entry of readdirSync(dir, { withFileTypes: true })) {
        const path = join(dir, entry.name);
        if (path === host.attachments || entry.name === 'BrowserProfile') continue;
        if (entry.isDirectory()) walk(path);
        else list.push(`${path} ${statSync(path).size} ${statSync(path).mtimeMs}`);
      }
    };
    walk(host.dataFolder);
    return list.sort();
  };
  const stored = () => readdirSync(host.attachments).sort();

  const upload = (body, contentType = FORM_TYPE) =>
    postBody(host, '/api/attachment', body, { 'content-type': contentType });
  const open = (token, init = {}) => host.api('/api/attachment/open?token=' + encodeURIComponent(token), init);
  const remove = (token) => host.api('/api/attachment?token=' + encodeURIComponent(token), { method: 'DELETE' });

  before(async () => {
    host = await startHost();
    // A new office's first start takes a backup and records its check in the data folder;
    // the listing below is taken once that is done, so that only the requests can change it.
    await waitFor(() => existsSync(join(host.dataFolder, 'backup-checks.json')), { what: 'the start backup to be checked' });
    writeFileSync(join(host.dataFolder, 'victim.txt'), 'keep me');
    outsideBefore = filesOutsideAttachments();
  });
  after(async () => {
    await host.stop().catch(() => host.kill());
    await removeHome(host.home);
  });

  test('curl -F upload: reply members in order, bytes stored exactly, open serves them', async () => {
    const bytes = Buffer.alloc(100_000);
    for (let i = 0; i < bytes.length; i++) bytes[i] = (i * 31) & 255;
    const local = join(tmpdir(), `zk-upload-${process.pid}.bin`);
    writeFileSync(local, bytes);
    const out = await curl([
      '-b', host.cookie, '-F', 'title=Deed scan', '-F', `file=@${local};filename=what?.pdf`,
      host.origin + '/api/attachment',
    ]);
    const text = out.toString();
    assert.match(text, /^\{"fileName":"what\?\.pdf","id":"[0-9a-f]{32}","ok":true,"storedPath":"att:[0-9a-f]{32}-what_\.pdf"\}\n$/);
    const reply = JSON.parse(text);
    assert.equal(reply.storedPath, `att:${reply.id}-what_.pdf`);
    assert.deepEqual(readFileSync(join(host.attachments, `${reply.id}-what_.pdf`)), bytes);

    const r = await open(reply.storedPath);
    assert.equal(r.status, 200);
    assert.equal(r.headers.get('content-disposition'), 'inline; filename="what_.pdf"');
    assert.equal(r.headers.get('content-type'), 'application/pdf');
    assert.equal(r.headers.get('content-security-policy'), 'sandbox');
    assert.equal(r.headers.get('x-content-type-options'), 'nosniff');
    assert.equal(r.headers.get('cache-control'), null);
    assert.ok(Buffer.from(await r.arrayBuffer()).equals(bytes));

    const lastModified = r.headers.get('last-modified');
    assert.equal(new Date(lastModified).getTime(), Math.floor(statSync(join(host.attachments, `${reply.id}-what_.pdf`)).mtimeMs / 1000) * 1000);
    const ranged = await open(reply.storedPath, { headers: { range: 'bytes=0-9' } });
    assert.equal(ranged.status, 206);
    assert.equal(ranged.headers.get('content-range'), `bytes 0-9/${bytes.length}`);
    assert.ok(Buffer.from(await ranged.arrayBuffer()).equals(bytes.subarray(0, 10)));
    const beyond = await open(reply.storedPath, { headers: { range: `bytes=${bytes.length}-` } });
    assert.equal(beyond.status, 416);
    assert.equal(beyond.headers.get('content-range'), `bytes */${bytes.length}`);
    const cached = await open(reply.storedPath, { headers: { 'if-modified-since': lastModified } });
    assert.equal(cached.status, 304);
    const stale = await open(reply.storedPath, { headers: { 'if-unmodified-since': 'Mon, 01 Jan 2001 00:00:00 GMT' } });
    assert.equal(stale.status, 412);
    const head = await open(reply.storedPath, { method: 'HEAD' });
    assert.equal(head.status, 200);
    assert.equal(head.headers.get('content-length'), String(bytes.length));
    assert.equal((await head.arrayBuffer()).byteLength, 0);
    const posted = await open(reply.storedPath, { method: 'POST' });
    assert.equal(posted.status, 200);
    assert.equal(Buffer.from(await posted.arrayBuffer()).length, bytes.length);
  });

  test('file names: Windows paths, 200 ASCII characters, 50 Bengali characters', async () => {
    let r = await upload(filePart('C:\\Users\\office\\Scans\\khatian 12.jpg', 'jpg'));
    let reply = await r.json();
    assert.equal(reply.fileName, 'khatian 12.jpg');
    assert.equal(reply.storedPath, `att:${reply.id}-khatian 12.jpg`);

    const long = 'n'.repeat(196) + '.txt';
    reply = await (await upload(filePart(long, 'long'))).json();
    assert.equal(reply.fileName, long);
    assert.equal(reply.storedPath, `att:${reply.id}-${long.slice(0, 140)}`);

    const bengali = 'দলিল'.repeat(12) + 'কপ'; // 50 characters, 150 bytes
    assert.equal(Buffer.byteLength(bengali), 150);
    reply = await (await upload(filePart(bengali, 'bn'))).json();
    assert.equal(reply.fileName, bengali);
    const cleaned = [...bengali].slice(0, 46).join('') + '\uFFFD\uFFFD';
    assert.equal(reply.storedPath, `att:${reply.id}-${cleaned}`);
    assert.ok(stored().includes(`${reply.id}-${cleaned}`));
    r = await open(reply.storedPath);
    assert.equal(r.status, 200);
    assert.equal(await r.text(), 'bn');
    assert.equal(Buffer.from(r.headers.get('content-disposition'), 'latin1').toString('utf8'), `inline; filename="${cleaned}"`);
  });

  test('a stored HTML or SVG file is served inert', async () => {
    const page = '<html><script>parent.document.title="owned"</script></html>';
    for (const [name, type] of [['page.html', 'text/html; charset=utf-8'], ['pic.svg', 'image/svg+xml'], ['noext', 'text/html; charset=utf-8']]) {
      const reply = await (await upload(filePart(name, page))).json();
      const r = await open(reply.storedPath);
      assert.equal(r.status, 200);
      assert.equal(r.headers.get('content-type'), type, name);
      assert.equal(r.headers.get('content-security-policy'), 'sandbox');
      assert.equal(r.headers.get('x-content-type-options'), 'nosniff');
    }
  });

  test('bad forms get 400 with a reason and leave no file behind', async () => {
    const before = stored();
    const whole = filePart('cut.bin', 'x'.repeat(50_000));
    const cases = [
      ['not multipart', 'application/json', Buffer.from('{"file":1}'), /multipart\/form-data/],
      ['no boundary', 'multipart/form-data', whole, /boundary/],
      ['no part "file"', FORM_TYPE, form([{ name: 'title', data: 't' }]), /no file part "file"/],
      ['"file" without a file name', FORM_TYPE, form([{ name: 'file', data: 'plain' }]), /no file part "file"/],
      ['cut off in the file', FORM_TYPE, whole.subarray(0, 30_000), /cut off/],
      ['no closing boundary', FORM_TYPE, form([{ name: 'file', fileName: 'a.txt', data: 'a' }], { close: false }), /cut off/],
    ];
    for (const [what, type, body, message] of cases) {
      const r = await upload(body, type);
      assert.equal(r.status, 400, what);
      assert.equal(r.headers.get('content-type'), 'text/plain; charset=utf-8', what);
      assert.match(await r.text(), message, what);
    }
    assert.deepEqual(stored(), before);
  });

  test('a client that goes away mid-upload leaves no file behind', async () => {
    const before = listing(host.dataFolder);
    const body = filePart('gone.bin', 'y'.repeat(200_000));
    // The client stops sending halfway; once the server has seen the end of the stream
    // it answers or closes, and only then is the folder looked at.
    const answer = await new Promise((resolve) => {
      let data = '';
      const socket = connect(host.port, '127.0.0.1', () => {
        socket.write(
          `POST /api/attachment HTTP/1.1\r\nHost: 127.0.0.1:${host.port}\r\nCookie: ${host.cookie}\r\n` +
            `Content-Type: ${FORM_TYPE}\r\nContent-Length: ${body.length}\r\n\r\n`,
        );
        socket.end(body.subarray(0, 120_000));
      });
      socket.on('data', (d) => (data += d));
      socket.on('close', () => resolve(data));
      socket.on('error', () => {});
    });
    assert.match(answer, /^HTTP\/1\.1 400 [^]*\r\n\r\nmultipart form is cut off/);
    assert.deepEqual(listing(host.dataFolder), before);
  });

  test('the whole form may be 64 MiB, not a byte more', async () => {
    const before = stored();
    const overhead = filePart('big.bin', '').length;
    const exact = filePart('big.bin', Buffer.alloc(CAP - overhead, 7));
    assert.equal(exact.length, CAP);
    const ok = await upload(exact);
    assert.equal(ok.status, 200, ok.status === 200 ? '' : await ok.text());
    const reply = await ok.json();
    assert.equal(statSync(join(host.attachments, reply.storedPath.slice(4))).size, CAP - overhead);
    assert.equal((await remove(reply.storedPath)).status, 200);

    const over = filePart('big.bin', Buffer.alloc(CAP - overhead + 1, 7));
    const r = await upload(over);
    assert.equal(r.status, 400);
    assert.match(await r.text(), /too large/);
    assert.deepEqual(stored(), before);
  });

  test('delete: bad tokens get 400 "invalid token", good ones remove the file', async () => {
    for (const token of ['att:', 'att:.', 'att:..', 'att:a..b', 'att:../victim.txt', 'att:a/b', 'att:a\\b', 'att:C:x', 'ATT:abc', 'abc', '']) {
      const r = await remove(token);
      assert.equal(r.status, 400, token);
      assert.equal(await r.text(), 'invalid token\n');
    }
    assert.equal((await host.api('/api/attachment', { method: 'DELETE' })).status, 400);

    const reply = await (await upload(filePart('todelete.txt', 'bye'))).json();
    const r = await remove(reply.storedPath);
    assert.equal(r.status, 200);
    assert.equal(await r.text(), '{"ok":true}\n');
    assert.ok(!stored().includes(reply.storedPath.slice(4)));
    // Deleting again, or a file that never was, is fine.
    assert.equal((await remove(reply.storedPath)).status, 200);
    assert.equal((await (await open(reply.storedPath)).text()), '404 page not found\n');

    // A name that cannot go (here a folder holding a file, as a restore may bring one) is
    // never answered as removed.
    const folder = join(host.attachments, 'kept-folder');
    mkdirSync(folder);
    writeFileSync(join(folder, 'inner.pdf'), 'x');
    const kept = await remove('att:kept-folder');
    assert.equal(kept.status, 500);
    assert.match(await kept.text(), /kept-folder/);
    assert.ok(existsSync(join(folder, 'inner.pdf')));
    rmSync(folder, { recursive: true });
  });

  test('an attachment being sent can be deleted meanwhile, or the delete says it failed', async () => {
    const reply = await (await upload(filePart('big.pdf', Buffer.alloc(16 << 20, 7)))).json();
    const path = join(host.attachments, reply.storedPath.slice(4));
    // A reader that takes the first bytes and then nothing more: the host is still
    // sending the file when the delete comes.
    const reader = connect(host.port, '127.0.0.1');
    const first = new Promise((resolve) => reader.once('data', resolve));
    reader.write(`GET /api/attachment/open?token=${encodeURIComponent(reply.storedPath)} HTTP/1.1\r\n` +
      `Host: 127.0.0.1:${host.port}\r\nCookie: ${host.cookie}\r\n\r\n`);
    await first;
    reader.pause();
    try {
      const r = await remove(reply.storedPath);
      // Never "ok" with the file left behind.
      assert.equal(r.status === 200, !existsSync(path), `${r.status} ${await r.text()}`);
    } finally {
      reader.destroy();
    }
    await waitFor(async () => (await remove(reply.storedPath)).status === 200 && !existsSync(path), {
      what: 'the file to go once nobody reads it',
    });
  });

  test('open: bad, missing or gone tokens get 404 for every method', async () => {
    for (const [token, method] of [['att:nothere', 'GET'], ['att:../victim.txt', 'GET'], ['att:..', 'POST'], ['', 'GET'], ['att:C:x', 'HEAD']]) {
      const r = await open(token, { method });
      assert.equal(r.status, 404, token);
      if (method !== 'HEAD') assert.equal(await r.text(), '404 page not found\n');
    }
    assert.equal((await host.api('/api/attachment/open')).status, 404);
  });

  test('other methods on /api/attachment get 405 with no body', async () => {
    for (const method of ['PUT', 'GET', 'PATCH']) {
      const r = await host.api('/api/attachment', { method });
      assert.equal(r.status, 405, method);
      assert.equal(await r.text(), '');
    }
  });

  test('nothing is written outside the attachments folder, whatever the name or token', async () => {
    for (const name of ['../../escape.txt', '..\\..\\escape.txt', '/etc/escape', 'C:\\Windows\\escape.txt', '..', '.', 'a/../../b', '\\\\server\\share\\x']) {
      const count = stored().length;
      const r = await upload(filePart(name, 'x'));
      assert.equal(r.status, 200, name);
      const reply = await r.json();
      // Windows drops a trailing dot from a file name ("id-_." for ".."), so the listing
      // is not compared by name; the token must still reach the one new file.
      assert.equal(stored().length, count + 1, name);
      const served = await open(reply.storedPath);
      assert.equal(served.status, 200, name);
      assert.equal(await served.text(), 'x');
    }
    for (const token of ['att:../victim.txt', 'att:..\\victim.txt', 'att:/etc/passwd', 'att:%2e%2e/victim.txt']) {
      await remove(token);
      await open(token);
    }
    assert.deepEqual(filesOutsideAttachments(), outsideBefore);
    assert.equal(readFileSync(join(host.dataFolder, 'victim.txt'), 'utf8'), 'keep me');
    assert.ok(!existsSync(join(host.dataFolder, 'escape.txt')));
  });
});
