// Browser mode works offline only if the service worker caches every file of the client.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, readdirSync } from 'node:fs';
import { join, relative, sep } from 'node:path';
import { fileURLToPath } from 'node:url';

const web = fileURLToPath(new URL('../../web/', import.meta.url));

function filesUnder(dir) {
  return readdirSync(dir, { withFileTypes: true }).flatMap((e) =>
    e.isDirectory() ? filesUnder(join(dir, e.name)) : [relative(web, join(dir, e.name)).split(sep).join('/')]);
}

test('the service worker caches every file of the client', () => {
  const source = readFileSync(join(web, 'service-worker.js'), 'utf8');
  const start = source.indexOf('const ASSETS');
  const list = source.slice(start, source.indexOf('];', start)).replace(/\/\/.*$/gm, '');
  const cached = new Set([...list.matchAll(/'([^']+)'/g)].map((m) => m[1]));
  const missing = filesUnder(web).filter((f) => f !== 'service-worker.js' && !cached.has(f));
  assert.deepEqual(missing, []);
  assert.ok(cached.has('office/receipt.js') && cached.has('lib/amount-words.js'));
});
