// The second backup place against the system's own tools on one archive of about 1 GiB
// (made by Info-ZIP from generated office files). Its two steps are timed apart, each
// against its own anchor: the copy (temporary name, flush, rename) against `cp` then
// `sync` of the same file, and the read-back check against `unzip -tqq`. The host's copy
// reads the copy back before the rename: a third row sets that whole against `cp`,
// `sync` and `unzip -tqq` together. Each runs three times, alternately, and the medians
// are compared. About 4.5 GiB of disk at the peak, removed at the end.
import { mkdirSync, mkdtempSync, rmSync, statSync } from 'node:fs';
import { loadavg, tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { spawnSync } from 'node:child_process';

import { generate, prng } from './backup.bench.mjs';
import { now, row } from './lib.mjs';
import { repoRoot } from '../tests/http/harness.mjs';

const MiB = 1 << 20;
const RUNS = 3;
const placeCopy = resolve(repoRoot, 'build', 'place-copy');

function timed(program, args, { cwd } = {}) {
  const t = now();
  const result = spawnSync(program, args, { cwd, stdio: ['ignore', 'ignore', 'pipe'] });
  if (result.status !== 0) throw new Error(`${program} ${args.join(' ')}: ${result.stderr}`);
  return now() - t;
}

const middle = (times) => [...times].sort((a, b) => a - b)[Math.floor(times.length / 2)];

export default async function bench() {
  const work = mkdtempSync(join(tmpdir(), 'zk-place-bench-'));
  try {
    const files = join(work, 'files');
    // A third of the files is text, which deflates: 1.4 GiB of files make about 1 GiB.
    generate(files, 1400 * MiB, prng(20261217));
    const archive = join(work, 'Zarto-Kelpin-Backup-20261217-000000.zip');
    timed('zip', ['-r', '-q', archive, '.'], { cwd: files });
    rmSync(files, { recursive: true, force: true });
    const { size } = statSync(archive);
    console.log(`   archive of ${(size / MiB).toFixed(0)} MiB; load average before: ${loadavg().map((l) => l.toFixed(2)).join(' ')}`);

    const write = [], whole = [], cp = [], check = [], unzip = [];
    for (let run = 0; run < RUNS; run++) {
      const folders = ['written', 'checked', 'cp'].map((name) => join(work, `${name}-${run}`));
      folders.forEach((folder) => mkdirSync(folder));
      write.push(timed(placeCopy, ['write', archive, folders[0]]));
      whole.push(timed(placeCopy, ['copy', archive, folders[1]]));
      cp.push(timed('sh', ['-c', 'cp "$1" "$2" && sync', 'sh', archive, folders[2]]));
      folders.forEach((folder) => rmSync(folder, { recursive: true, force: true }));
      check.push(timed(placeCopy, ['check', archive]));
      unzip.push(timed('unzip', ['-tqq', archive]));
    }
    console.log(`   load average after: ${loadavg().map((l) => l.toFixed(2)).join(' ')}`);
    row('copy to another folder vs cp + sync (ms)', middle(write), middle(cp), 'ms', 1.2);
    row('read-back check vs unzip -tqq (ms)', middle(check), middle(unzip), 'ms', 1.0);
    row('copy with read-back vs cp + sync + unzip -tqq', middle(whole), middle(cp) + middle(unzip), 'ms', 1.2);
  } finally {
    rmSync(work, { recursive: true, force: true });
  }
}
