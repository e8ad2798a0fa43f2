// Documents of every size and shape an office reaches: what a save accepts, both kinds of
// restore accept and store byte for byte; saves stream to a temporary file of their own
// and are refused whole past 256 MiB; a stalled save holds up no other writer; and the
// seed check never replaces an answered save.
import { test, describe, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { once } from 'node:events';
import { request } from 'node:http';
import { connect } from 'node:net';
import { readFileSync, readdirSync, statSync, writeFileSync } from 'node:fs';
import { startHost, removeHome, localPath, waitFor, isWindows, postFile } from './harness.mjs';

const MiB = 1 << 20;

describe('documents', () => {
  let host;
  before(async () => {
    host = await startHost();
  });
  after(async () => {
    await host.stop();
    await removeHome(host.home);
  });

  // Saves and loads go through node:http on connections of their own: fetch may take
  // longer to begin a large body than the server waits for a request's header on a busy
  // machine, and a kept-alive connection may be closed while this process builds a body.
  const exchange = (method, path, body) =>
    new Promise((resolve, reject) => {
      const headers = { cookie: host.cookie };
      if (body) Object.assign(headers, { 'content-type': 'application/json', 'content-length': body.length });
      let answered = false;
      const req = request(`${host.origin}${path}`, { method, headers, agent: false }, (res) => {
        answered = true;
        const parts = [];
        res.on('data', (piece) => parts.push(piece));
        res.on('end', () => resolve({ status: res.statusCode, bytes: Buffer.concat(parts) }));
        res.on('error', reject);
      });
      // A body refused for its declared size is answered before it is read, and the
      // connection closed under the rest of it: the answer is what counts.
      req.on('error', (e) => answered || reject(e));
      req.end(body);
    });
  const save = async (body) => {
    const reply = await exchange('POST', '/api/state', Buffer.from(body));
    return { status: reply.status, text: reply.bytes.toString() };
  };
  const load = async () => (await exchange('GET', '/api/state')).bytes;
  const listing = () => readdirSync(host.dataFolder).sort();
  const temporaries = () => listing().filter((name) => name.endsWith('.tmp'));
  const restore = async (bytes, name) => {
    const reply = await postFile(host, '/api/restore', bytes, name);
    return { status: reply.status, text: await reply.text() };
  };

  test('what a save accepts, both restores accept and store byte for byte', async () => {
    const depth = 10000; // the deepest nesting a save accepts
    const bulk = JSON.stringify(
      Array.from({ length: 420000 }, (_, n) => ({ id: `c${n}`, name: 'মোঃ রফিকুল ইসলাম', n })),
    );
    const cases = [
      // What JSON.stringify writes for text holding half of an emoji.
      ['unpaired high surrogate', Buffer.from(JSON.stringify({ clients: [{ name: 'রহিম \ud83d' }] }))],
      ['unpaired low surrogate', Buffer.from('{"clients":[{"name":"\\uDE00 x"}],"z":1}')],
      ['invalid UTF-8 in a string', Buffer.from([...Buffer.from('{"clients":[{"n":"a'), 0xff, 0xc3, ...Buffer.from('"}]}')])],
      ['deepest nesting', Buffer.from(`{"clients":[1],"deep":${'['.repeat(depth - 1)}${']'.repeat(depth - 1)}}`)],
      ['30 MiB document', Buffer.from(`{"clients":${bulk},"settings":{"b":2,"a":1}}`)],
    ];
    assert.ok(cases[4][1].length > 30 * MiB);
    for (const [what, bytes] of cases) {
      assert.equal((await save(bytes)).status, 204, what);
      const backup = await host.api('/api/backup', { method: 'POST' });
      assert.equal(backup.status, 200, what);
      const archive = readFileSync(localPath(host.home, (await backup.json()).path));
      await save('{"clients":[{"id":"in between"}]}');

      for (const [kind, upload, name] of [['ZIP', archive, 'backup.zip'], ['JSON', bytes, 'backup.json']]) {
        const reply = await restore(upload, name);
        assert.equal(reply.status, 200, `${what}, ${kind}: ${reply.text.slice(0, 200)}`);
        assert.ok((await load()).equals(bytes), `${what}, ${kind}: the document came back changed`);
        // The reply carries the document compact with sorted keys, escapes kept.
        const answer = JSON.parse(reply.text);
        assert.equal(answer.ok, true);
        assert.ok(reply.text.startsWith('{"data":{"clients":'), what);
        if (what.includes('surrogate')) {
          assert.deepEqual(answer.data, JSON.parse(bytes.toString()), `${what}, ${kind}`);
          assert.match(reply.text, what.includes('high') ? /রহিম \\ud83d"/ : /"\\ude00 x"/);
        }
        if (what.startsWith('30 MiB')) {
          assert.deepEqual(Object.keys(answer.data.settings), ['a', 'b']);
          assert.equal(answer.data.clients.length, 420000);
        }
      }
    }
  });

  test('a 100 MiB document is saved and loaded byte for byte; past 256 MiB nothing changes', async () => {
    const big = Buffer.alloc(100 * MiB, 'নথি');
    const head = Buffer.from('{"clients":[{"notes":"');
    const tail = Buffer.from('"}]}');
    head.copy(big);
    tail.copy(big, big.length - tail.length);
    assert.equal((await save(big)).status, 204);
    assert.ok((await load()).equals(big));

    const over = Buffer.alloc(256 * MiB + 1, 'x');
    head.copy(over);
    tail.copy(over, over.length - tail.length);
    const reply = await save(over);
    assert.equal(reply.status, 400);
    assert.match(reply.text, /too large/);
    assert.equal(statSync(host.dataFile).size, big.length);
    assert.deepEqual(temporaries(), []);
  });

  // Memory of the program in KiB as the system counts it: now, and the peak since reset.
  const memory = () => {
    const status = readFileSync(`/proc/${host.pid}/status`, 'utf8');
    const read = (key) => Number(status.match(new RegExp(`${key}:\\s+(\\d+)`))[1]);
    return { now: read('VmRSS'), peak: read('VmHWM') };
  };

  test('a 32 MiB save passes through without the program holding it', { skip: isWindows && 'reads /proc' }, async () => {
    const doc = Buffer.alloc(32 * MiB, 'x');
    Buffer.from('{"clients":["').copy(doc);
    Buffer.from('"]}').copy(doc, doc.length - 3);
    assert.equal((await save(doc)).status, 204); // the connection and its buffers exist now
    writeFileSync(`/proc/${host.pid}/clear_refs`, '5'); // the peak starts again from here
    const idle = memory().now;
    assert.equal((await save(doc)).status, 204);
    const { peak } = memory();
    assert.ok(peak - idle <= 4096, `the peak was ${peak - idle} KiB above idle`);
  });

  test('a body refused half-way leaves no temporary file behind', async () => {
    const before = listing();
    const half = 'x'.repeat(3 * MiB);
    for (const body of [`{"clients":["${half}"\u0001${half}"]}`, `{"clients":["${half}"]}}${half}`]) {
      const reply = await save(body);
      assert.equal(reply.status, 400);
      assert.equal(reply.text, 'invalid json\n');
      assert.deepEqual(listing(), before);
    }
  });

  test('a stalled save holds up neither another save nor a demo reset', async () => {
    const body = Buffer.from(JSON.stringify({ clients: [{ id: 'stalled', notes: 'x'.repeat(2 * MiB) }] }));
    const socket = connect(host.port, '127.0.0.1');
    await once(socket, 'connect');
    socket.write(
      `POST /api/state HTTP/1.1\r\nHost: 127.0.0.1:${host.port}\r\nCookie: ${host.cookie}\r\n` +
        `Content-Type: application/json\r\nContent-Length: ${body.length}\r\n\r\n`,
    );
    socket.write(body.subarray(0, body.length / 2));
    // The stalled save is being received once its temporary file is there.
    await waitFor(() => temporaries().length === 1, { what: 'the stalled save to start' });
    try {
      const other = '{"clients":[{"id":"other"}]}';
      assert.equal((await save(other)).status, 204);
      assert.equal((await load()).toString(), other);
      const reset = await host.api('/api/reset-demo', { method: 'POST' });
      assert.equal(reset.status, 200);
      await reset.arrayBuffer();
      // Both were answered while the stalled save was still being received: neither
      // waited for it to finish or to be given up.
      assert.equal(temporaries().length, 1, 'the stalled save is still in flight');
    } finally {
      socket.destroy();
    }
    // The broken-off save is dropped with its temporary file; the reset stands.
    await waitFor(() => temporaries().length === 0, { what: 'the broken save to be dropped' });
    assert.match(readFileSync(host.dataFile, 'utf8'), /demo-client-1/);
  });

  test('the seed check never replaces an answered save', async () => {
    // A large document without records takes the check a while to read.
    const recordless = JSON.stringify({ clients: [], settings: { note: 'x'.repeat(4 * MiB) } });
    for (let round = 0; round < 40; round++) {
      assert.equal((await save(recordless)).status, 204);
      const mine = `{"clients":[{"id":"round ${round}"}]}`;
      const work = [load(), save(mine).then((r) => assert.equal(r.status, 204))];
      if (round % 8 === 0) work.push(host.api('/api/backup', { method: 'POST' }).then((r) => r.arrayBuffer()));
      await Promise.all(work);
      assert.equal(readFileSync(host.dataFile, 'utf8'), mine, `round ${round}`);
    }
  });
});
