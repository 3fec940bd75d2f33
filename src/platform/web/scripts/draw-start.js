// The playground's first script, the only one draw.html loads itself. The page's first paint
// (the introduction, the picture's black room) waits on nothing but the page and its style
// sheet; the moment it is on screen, this begins at once and side by side all that the first
// picture waits on: the runner's WebAssembly compiled as it streams in, the runner's worker
// script and the worker for the first run (draw-runner.js), and the page's own script,
// draw.js, after the gallery's entries (draw-gallery.js), which it reads.
import { startFirstWorker } from './draw-runner.js';

// Calls `then` once the page's first contentful paint has been shown (after its first frame
// where the browser does not tell), or after a second for a page that gets no paint (opened
// out of sight).
function afterFirstPaint(then) {
  let done = false;
  const go = function () {
    if (done) return;
    done = true;
    then();
  };
  setTimeout(go, 1000);
  const types = window.PerformanceObserver ? PerformanceObserver.supportedEntryTypes || [] : [];
  if (!types.includes('paint')) {
    requestAnimationFrame(function () { setTimeout(go, 0); });
    return;
  }
  new PerformanceObserver(function (list, observer) {
    if (!list.getEntriesByName('first-contentful-paint').length) return;
    observer.disconnect();
    go();
  }).observe({ type: 'paint', buffered: true });
}

// The classic scripts `sources` (also from disk, where a page loads no module), run in order.
function loadInOrder(sources) {
  for (const source of sources) {
    const script = document.createElement('script');
    script.src = source;
    script.async = false;
    document.head.append(script);
  }
}

afterFirstPaint(function () {
  startFirstWorker();
  loadInOrder(['draw-gallery.js', 'draw.js']);
});
