// The page's entry: has the sign-in window of the page's markup laid out (below) and asks
// for the client, the document's reader first, then the rest, in that order. Asked for
// before the page has loaded, they hold its load event until they have run.
// The build (tools/bundle-client.mjs) names here the bundle's files, which the served page
// loads; the source files, one module each, are what a page loads whose tests reach into
// the very modules it runs (window.zkSourceModules), and this file unbundled.
import { layOutInParts } from './ui/layout-parts.js';

const BUNDLE = null;
const SOURCE = ['doc/early-read.js', 'app.js'];
// The first date the page writes loads its locale's data, kept once per browser process and
// slow to load: a worker of its own loads it meanwhile, so the page's thread finds it loaded.
new Worker(new URL('./ui/locale-warmup-worker.js', import.meta.url), { type: 'module' });
// The form of the sign-in window is laid out first, then the window's other parts (marked
// "later") a few per task (see layout-parts.js); the window is shown once all are.
document.body.getBoundingClientRect();
layOutInParts(document.querySelectorAll('.later'), () =>
  document.querySelector('.laying-out').classList.remove('laying-out'),
);
for (const src of BUNDLE && !window.zkSourceModules ? BUNDLE : SOURCE) {
  const script = document.createElement('script');
  script.type = 'module';
  script.async = false;
  script.src = src;
  document.body.append(script);
}
