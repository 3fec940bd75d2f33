// Both pages are one installable app: served over HTTP(S), they register the service worker
// that keeps them for use offline. Opened from disk they run as they are, without one.

// Registers once the page has loaded and `after` (a promise, when given: the page's first
// picture) has settled, so that the service worker's copy of every file does not compete with
// what the page shows first. Also from a script that runs after the page's load.
export function keepForOffline(after) {
  if (!('serviceWorker' in navigator) || !/^https?:$/.test(window.location.protocol)) return;
  const loaded = document.readyState === 'complete' ? Promise.resolve() : new Promise(function (resolve) {
    window.addEventListener('load', resolve, { once: true });
  });
  Promise.all([loaded, after]).then(function () {
    return navigator.serviceWorker.register('sw.js');
  }).catch(function (error) {
    console.log('offline use unavailable: ' + error.message);
  });
}
