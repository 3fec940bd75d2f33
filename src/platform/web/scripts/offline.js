// Both pages are one installable app: served over HTTP(S), they register the service worker
// that keeps them for use offline. Opened from disk they run as they are, without one.

export function keepForOffline() {
  if (!('serviceWorker' in navigator) || !/^https?:$/.test(window.location.protocol)) return;
  window.addEventListener('load', function () {
    navigator.serviceWorker.register('sw.js').catch(function (error) {
      console.log('offline use unavailable: ' + error.message);
    });
  });
}
