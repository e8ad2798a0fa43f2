#!/usr/bin/env node
// Bundles the client's modules into a few ES modules named by their content's hash, so that
// the browser may keep them (and its compiled code of them) for good: a changed module makes
// new names, and the page, which is always asked again, names only the newest. Writes
//   OUT_DIR/bundle/   the page's entries (early-read, app), their shared chunks, the
//                     workers and boot.js, each as NAME-HASH.js
//   OUT_DIR/index.html  web/index.html loading the bundle's boot.js
// Run by the build (CMake); the host embeds OUT_DIR beside web/, its index.html in place of
// web/'s. The libraries of vendor/ stay loaded on demand from there.
//   node tools/bundle-client.mjs WEB_DIR OUT_DIR
import { build } from 'esbuild';
import { createHash } from 'node:crypto';
import { mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import path from 'node:path';

const BUNDLE = 'bundle';
// The workers the client starts, by their source file.
const WORKERS = ['doc/docread-worker.js', 'ui/locale-warmup-worker.js', 'features/import/worker.js'];
// The page's module entries, in the order boot.js asks for them.
const PAGE_ENTRIES = ['doc/early-read.js', 'app.js'];

const common = {
  bundle: true,
  format: 'esm',
  platform: 'browser',
  target: 'es2022',
  minify: true,
  keepNames: true,
  legalComments: 'eof',
  entryNames: '[name]-[hash]',
  chunkNames: 'chunk-[hash]',
  metafile: true,
  logLevel: 'warning',
};

// The office-format libraries are the host's own files under vendor/, next to bundle/.
const vendorStaysOutside = {
  name: 'vendor-outside',
  setup(b) {
    b.onResolve({ filter: /(^|\/)vendor\/[^/]+\.js$/ }, (args) => ({ path: '../vendor/' + path.basename(args.path), external: true }));
  },
};

// `new URL('./worker.js', import.meta.url)` names a worker by its source file; esbuild leaves
// that address alone, so it is pointed here at the worker's bundled file (in the same folder
// as every file of the bundle). `file` is the source file holding `source`.
function pointAtBundledWorkers(source, file, webDir, workerFiles) {
  return source.replace(/new URL\((['"])(\.{1,2}\/[^'"]+\.js)\1, import\.meta\.url\)/g, (all, quote, rel) => {
    const name = path.relative(webDir, path.resolve(path.dirname(file), rel)).split(path.sep).join('/');
    const bundled = workerFiles.get(name);
    if (!bundled) throw new Error(`${file}: ${rel} is no worker the bundle knows`);
    return `new URL(${quote}./${bundled}${quote}, import.meta.url)`;
  });
}

function workersByHashedName(webDir, workerFiles) {
  return {
    name: 'worker-names',
    setup(b) {
      b.onLoad({ filter: /\.js$/ }, (args) => ({
        contents: pointAtBundledWorkers(readFileSync(args.path, 'utf8'), args.path, webDir, workerFiles),
        loader: 'js',
      }));
    },
  };
}

// Source file (relative to web/) → the bundled file's name, for the entry points of a build.
function entryNames(metafile, webDir, outDir) {
  const names = new Map();
  for (const [file, output] of Object.entries(metafile.outputs)) {
    if (!output.entryPoint) continue;
    const source = path.relative(webDir, path.resolve(webDir, output.entryPoint)).split(path.sep).join('/');
    names.set(source, path.relative(outDir, path.resolve(webDir, file)).split(path.sep).join('/'));
  }
  return names;
}

function hashedName(base, text) {
  const hash = createHash('sha256').update(text).digest('base64url').slice(0, 10).replace(/[-_]/g, 'x').toUpperCase();
  return `${base}-${hash}.js`;
}

// `text` with `marker` replaced once by `by`; a source that lost its marker stops the build.
function replaceMarker(text, marker, by, what) {
  if (!text.includes(marker)) throw new Error(`${what} lacks ${marker}`);
  return text.replace(marker, () => by);
}

export async function bundleClient(webDir, outDir) {
  webDir = path.resolve(webDir);
  outDir = path.resolve(outDir);
  const bundleDir = path.join(outDir, BUNDLE);
  // Nothing of an earlier build stays: the host embeds every file here.
  rmSync(outDir, { recursive: true, force: true });
  mkdirSync(bundleDir, { recursive: true });
  const at = (files) => files.map((f) => path.join(webDir, f));

  const workers = await build({ ...common, entryPoints: at(WORKERS), outdir: bundleDir, absWorkingDir: webDir,
    plugins: [vendorStaysOutside] });
  const workerFiles = entryNames(workers.metafile, webDir, bundleDir);

  const page = await build({ ...common, entryPoints: at(PAGE_ENTRIES), splitting: true, outdir: bundleDir,
    absWorkingDir: webDir, plugins: [vendorStaysOutside, workersByHashedName(webDir, workerFiles)] });
  const pageFiles = entryNames(page.metafile, webDir, bundleDir);

  // boot.js asks for the bundle's entries; its addresses are the page's, hence "bundle/". It
  // is bundled on its own, with what it imports, and left unminified: it is small, and the
  // list stays readable.
  const list = JSON.stringify(PAGE_ENTRIES.map((f) => `${BUNDLE}/${pageFiles.get(f)}`));
  const bootSource = path.join(webDir, 'boot.js');
  const bootText = replaceMarker(pointAtBundledWorkers(readFileSync(bootSource, 'utf8'), bootSource, webDir, workerFiles),
    'const BUNDLE = null;', `const BUNDLE = ${list};`, 'boot.js');
  const bootBuild = await build({ ...common, minify: false, keepNames: false, metafile: false, write: false,
    absWorkingDir: webDir, stdin: { contents: bootText, resolveDir: webDir, sourcefile: 'boot.js', loader: 'js' } });
  const boot = bootBuild.outputFiles[0].text;
  const bootName = hashedName('boot', boot);
  writeFileSync(path.join(bundleDir, bootName), boot);

  const index = replaceMarker(readFileSync(path.join(webDir, 'index.html'), 'utf8'), 'src="boot.js"',
    `src="${BUNDLE}/${bootName}"`, 'index.html');
  writeFileSync(path.join(outDir, 'index.html'), index);
  return { boot: `${BUNDLE}/${bootName}`, entries: JSON.parse(list), workers: [...workerFiles.values()].map((f) => `${BUNDLE}/${f}`) };
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const [webDir, outDir] = process.argv.slice(2);
  if (!webDir || !outDir) {
    console.error('usage: bundle-client.mjs WEB_DIR OUT_DIR');
    process.exit(2);
  }
  await bundleClient(webDir, outDir);
}
