// The files a page of the bundled client reaches: its boot script, the workers it starts and
// the modules it asks for, and from the bundle's modules on, every module they import
// (statically or on demand) and every worker they start. `read(name)` gives the text of a
// served file (its name from the site's root, such as "bundle/app-ABC.js"); names are
// resolved as the browser would.
export async function reachedFiles(read) {
  const page = await read('index.html');
  const boot = page.match(/<script type="module" src="([^"]+)"><\/script>/);
  if (!boot) throw new Error('the page loads no boot script');
  const reached = new Set([boot[1]]);
  const bootText = await read(boot[1]);
  const list = bootText.match(/(?:const|var) BUNDLE = (\[[^\]]*\]);/);
  if (!list) throw new Error(`${boot[1]} names no bundle`);
  const at = (name, rel) => new URL(rel, 'http://x/' + name).pathname.slice(1);
  const refsOf = (name, text) => [...text.matchAll(
    /(?:\bfrom|\bimport)\s*\(?\s*"(\.{1,2}\/[^"]+\.js)"|new URL\("(\.{1,2}\/[^"]+\.js)",\s*import\.meta\.url\)/g,
  )].map((m) => at(name, m[1] || m[2]));
  // The workers boot.js starts itself, then the bundle's entries it asks for.
  const queue = [...refsOf(boot[1], bootText), ...JSON.parse(list[1])];
  while (queue.length) {
    const name = queue.shift();
    if (reached.has(name)) continue;
    reached.add(name);
    if (!name.startsWith('bundle/')) continue; // the libraries of vendor/ import nothing of ours
    queue.push(...refsOf(name, await read(name)));
  }
  return [...reached].sort();
}

// A name made of a base and the hash of its content, as the bundle's files are named.
export const HASHED = /^bundle\/[\w-]+-[A-Z0-9]{8,}\.js$/;
