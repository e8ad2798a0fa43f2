// A save that sends only the members it changed: the host makes the new data file of the
// sent members and the kept ones copied byte for byte from the version the client names,
// and refuses (changing nothing) when the data file is no longer that version or the save
// is not what it says.
import { test, describe, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { startHost, removeHome, localPath } from './harness.mjs';

const VERSION = 'x-document-version';

describe('saves of changed members', () => {
  let host;
  let dataFile;
  before(async () => {
    host = await startHost();
    dataFile = localPath(host.home, host.dataFile);
  });
  after(async () => {
    await host.stop();
    await removeHome(host.home);
  });

  const stored = () => readFileSync(dataFile, 'utf8');
  const temporaries = () => readdirSync(localPath(host.home, host.dataFolder)).filter((n) => n.endsWith('.tmp'));
  // The data file as written by hand (or by an older version), and the version it is served as.
  const place = async (text) => {
    writeFileSync(dataFile, text);
    const reply = await host.api('/api/state');
    assert.equal(await reply.text(), text);
    const version = reply.headers.get(VERSION);
    assert.ok(version, 'the version served');
    return version;
  };
  const saveChanged = (body, version, kept) =>
    host.api('/api/state', {
      method: 'POST',
      headers: { 'content-type': 'application/json', [VERSION]: version, 'x-kept-members': kept },
      body,
    });

  test('the kept members come from the version named, byte for byte, in the order sent', async () => {
    const clients = '[ {"id":"c1","name":"রহিম \\"বড়\\" মিয়া"} ,\n {"id":"c2"}]';
    const settings = '{"businessName":"অফিস","nested":{"a":[1,2,{"}":"]"}]}}';
    const v0 = await place(`{ "clients" : ${clients},\n"lands":[{"id":"l1"}], "settings":${settings}, "gone":[1] }\n`);

    const first = await saveChanged('{"__head":{"n":1},"lands":[{"id":"l2"}],"settings":0,"clients":0}', v0, 'clients,settings');
    assert.equal(first.status, 204, await first.text());
    assert.equal(stored(), `{"__head":{"n":1},"lands":[{"id":"l2"}],"settings":${settings},"clients":${clients}}`);
    const v1 = first.headers.get(VERSION);
    assert.ok(v1 && v1 !== v0);
    assert.equal((await host.api('/api/state')).headers.get(VERSION), v1);

    // The next one keeps members of the file the first one made.
    const second = await saveChanged('{"__head":{"n":2},"clients":0,"lands":0,"settings":{"businessName":"নতুন"}}', v1, 'clients,lands');
    assert.equal(second.status, 204, await second.text());
    assert.equal(stored(), `{"__head":{"n":2},"clients":${clients},"lands":[{"id":"l2"}],"settings":{"businessName":"নতুন"}}`);
    assert.deepEqual(JSON.parse(stored()).clients[0], { id: 'c1', name: 'রহিম "বড়" মিয়া' });
    assert.deepEqual(temporaries(), []);
  });

  test('whether the new file holds records is told as the host tells it of any file', async () => {
    // The host puts its starting document in place of one without records when it is next
    // read: a file made of kept and sent members must be judged by what it holds.
    const cases = [
      ['records in a kept member', '{"clients":[ {"id":"c1"}],"lands":[]}', '{"clients":0,"lands":[]}', true],
      ['records in a sent member', '{"clients":[{"id":"c1"}],"b":1}', '{"clients":[],"lands":[{"id":"l1"}],"b":0}', true],
      ['none left', '{"clients":[{"id":"c1"}],"lands":[ ]}', '{"lands":0,"clients":[]}', false],
    ];
    for (const [what, text, body, holds] of cases) {
      const version = await place(text);
      const kept = Object.entries(JSON.parse(body)).filter(([, v]) => v === 0).map(([k]) => k).join(',');
      assert.equal((await saveChanged(body, version, kept)).status, 204, what);
      const made = stored();
      const read = await (await host.api('/api/state')).text();
      assert.equal(read === made, holds, what);
    }
  });

  test('a whole save answers with the version it made', async () => {
    const v0 = await place('{"clients":[{"id":"c1"}]}');
    const whole = await host.api('/api/state', { method: 'POST', headers: { 'content-type': 'application/json' }, body: '{"clients":[{"id":"c9"}]}' });
    assert.equal(whole.status, 204);
    const v1 = whole.headers.get(VERSION);
    assert.ok(v1 && v1 !== v0);
    assert.equal((await saveChanged('{"clients":0}', v0, 'clients')).status, 409, 'the version before it is gone');
    assert.equal((await saveChanged('{"tasks":[],"clients":0}', v1, 'clients')).status, 204);
    assert.equal(stored(), '{"tasks":[],"clients":[{"id":"c9"}]}');
  });

  test('a save that cannot be made changes nothing', async () => {
    // Each stored text holds a record, or the host would put its starting document there.
    const cases = [
      // [what, stored text, body, kept, version (null: the one served), status]
      ['a version never served', '{"clients":[1]}', '{"clients":0}', 'clients', '1-2', 409],
      ['a kept member the file lacks', '{"clients":[1]}', '{"clients":0,"b":0}', 'clients,b', null, 409],
      ['a kept member the file holds twice', '{"b":[1],"clients":[1],"b":[2]}', '{"b":0}', 'b', null, 409],
      ['a file that is no object', '[{"clients":[1]}]', '{"clients":0}', 'clients', null, 409],
      ['a file that is not JSON', '{"clients":[1],"b":tru}', '{"clients":0}', 'clients', null, 409],
      ['a body that is not JSON', '{"clients":[1]}', '{"clients":0', 'clients', null, 400],
      ['a body that is no object', '{"clients":[1]}', '[0]', 'clients', null, 400],
      ['a kept member sent with a value', '{"clients":[1]}', '{"clients":[2]}', 'clients', null, 400],
      ['a kept member not sent', '{"clients":[1]}', '{"b":[2]}', 'clients', null, 400],
      ['a kept member sent twice', '{"clients":[1]}', '{"clients":0,"clients":0}', 'clients', null, 400],
      ['a kept name that is not plain', '{"clients":[1],"a b":[1]}', '{"a b":0}', 'a b', null, 400],
      ['an empty kept name', '{"clients":[1]}', '{"clients":0}', 'clients,', null, 400],
    ];
    for (const [what, text, body, kept, version, status] of cases) {
      const served = await place(text);
      const reply = await saveChanged(body, version ?? served, kept);
      assert.equal(reply.status, status, what);
      assert.equal(stored(), text, what);
      assert.deepEqual(temporaries(), [], what);
    }
  });

  test('a change of the file after its version was served is not overwritten', async () => {
    const v0 = await place('{"clients":[1],"b":[2]}');
    // Another program's edit, in the same second: the version tells it by its size (the
    // host's own saves are told apart however alike).
    writeFileSync(dataFile, '{"clients":[1],"b":[3,4]}');
    assert.equal((await saveChanged('{"clients":0,"b":0}', v0, 'clients,b')).status, 409);
    assert.equal(stored(), '{"clients":[1],"b":[3,4]}');
  });
});
