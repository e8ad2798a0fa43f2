// Lays out parts of the page a few at a time. A layout matches a font for every script, size
// and weight it meets first, each asked of the browser; in a fresh browser that is slow, and
// a window laid out whole would hold the page for over a tenth of a second. Each part is kept
// out of layout (the class "later") until its turn.

// How long one task goes on laying out parts before it gives way: each part's layout is cheap
// once its fonts are known, and may take tens of milliseconds when they are not.
const TASK_MS = 16;

// A task of its own, run before the page's other waiting work where the browser can tell.
const soon = globalThis.scheduler?.postTask
  ? (job) => scheduler.postTask(job, { priority: 'user-blocking' })
  : (job) => setTimeout(job);

// Lays out `parts` (elements) in that order, giving way between them once a task has taken
// TASK_MS, then calls `done`. Gives a function that lays out the parts still waiting at
// once, in the caller's task.
export function layOutInParts(parts, done = () => {}) {
  const waiting = [...parts];
  for (const part of waiting) part.classList.add('later');
  const next = () => {
    const start = performance.now();
    do {
      const part = waiting.shift();
      if (!part) return done();
      part.classList.remove('later');
      part.getBoundingClientRect(); // laid out now, not with the parts of a later task
    } while (performance.now() - start < TASK_MS);
    soon(next);
  };
  soon(next);
  return () => {
    for (const part of waiting.splice(0)) part.classList.remove('later');
  };
}
