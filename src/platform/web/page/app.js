// Both pages are one installable app: served over HTTP(S), they register the service worker
// that keeps them for use offline. Opened from disk they run as they are, without one.
'use strict';

if ('serviceWorker' in navigator && /^https?:$/.test(window.location.protocol)) {
  window.addEventListener('load', function () {
    navigator.serviceWorker.register('sw.js').catch(function (error) {
      console.log('offline use unavailable: ' + error.message);
    });
  });
}
