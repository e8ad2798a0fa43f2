// The page's entry. The sign-in window is in the page's markup; its first layout matches
// the fonts of the whole window and shapes its texts, and made while the client's modules
// are being fetched and compiled it takes several times as long. So it is made here, before
// the client is asked for: the document's reader first, then the rest, in that order. Asked
// for before the page has loaded, they hold its load event until they have run.
// The build (tools/bundle-client.mjs) names here the bundle's files, which the served page
// loads; the source files, one module each, are what a page loads whose tests reach into
// the very modules it runs (window.zkSourceModules), and this file unbundled.
const BUNDLE = null;
const SOURCE = ['doc/early-read.js', 'app.js'];
// The first layout matches a font for every script and weight it meets, which in a fresh
// browser is slow: the form is laid out first, the picture beside it in a task of its own.
document.body.getBoundingClientRect();
setTimeout(() => document.querySelector('.visual-content').classList.remove('later'));
for (const src of BUNDLE && !window.zkSourceModules ? BUNDLE : SOURCE) {
  const script = document.createElement('script');
  script.type = 'module';
  script.async = false;
  script.src = src;
  document.body.append(script);
}
