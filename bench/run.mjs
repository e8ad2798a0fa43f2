// `make bench`: runs every bench/*.bench.mjs in turn. Each measures the program against
// its anchor (nginx, the file-system floor, Info-ZIP) in the same run and prints its rows.
import { readdirSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const only = process.argv.slice(2);
const files = readdirSync(here)
  .filter((f) => f.endsWith('.bench.mjs'))
  .filter((f) => only.length === 0 || only.some((o) => f.includes(o)))
  .sort();

let failed = 0;
for (const file of files) {
  console.log(`\n== ${file.replace('.bench.mjs', '')}`);
  try {
    const mod = await import(pathToFileURL(join(here, file)).href);
    await mod.default();
  } catch (error) {
    failed++;
    console.log(`   failed: ${error?.stack ?? error}`);
  }
}
process.exit(failed ? 1 : 0);
