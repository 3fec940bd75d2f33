// The pages' service worker: on install it keeps every file of this build in a cache named for
// the build's contents (self.karvellonCache, written above by the build), and serves the pages
// and their files from there, so both pages run with the network off after one visit. A new
// build's worker fills its own cache whole before it takes over, which it does once no page of
// the old build is open; then the old cache goes. No page ever mixes files of two builds.
// A file is kept only when its SHA-256 is the one the build wrote down: a server still halfway
// through a deploy (the new worker there, some old files still beside it) fails the install,
// the pages stay on the old build's cache, and the browser tries the new build again later.
'use strict';

const kCacheName = 'karvellon-' + self.karvellonCache.version;
const kFiles = self.karvellonCache.files;
const kDigests = self.karvellonCache.digests;

function hex(buffer) {
  return Array.from(new Uint8Array(buffer), function (b) {
    return b.toString(16).padStart(2, '0');
  }).join('');
}

// Fetches `name` past any HTTP cache and keeps it in `cache` if it is this build's file.
function keep(cache, name) {
  return fetch(new Request(name, { cache: 'reload' })).then(function (response) {
    if (!response.ok) throw new Error(name + ': HTTP ' + response.status);
    return response.clone().arrayBuffer().then(function (bytes) {
      return crypto.subtle.digest('SHA-256', bytes);
    }).then(function (digest) {
      if (hex(digest) !== kDigests[name]) throw new Error(name + ' is not the file of this build');
      return cache.put(name, response);
    });
  });
}

self.addEventListener('install', function (event) {
  event.waitUntil(caches.open(kCacheName).then(function (cache) {
    return Promise.all(kFiles.map(function (name) { return keep(cache, name); }));
  }).catch(function (error) {
    // Nothing of a build that is not whole stays behind.
    return caches.delete(kCacheName).then(function () { throw error; });
  }));
});

self.addEventListener('activate', function (event) {
  event.waitUntil(caches.keys().then(function (names) {
    return Promise.all(names.filter(function (name) {
      return name.startsWith('karvellon-') && name !== kCacheName;
    }).map(function (name) { return caches.delete(name); }));
  }));
});

// The file of this build a request is for, if any: the folder itself is index.html, and a
// page's settings (?trace, ?loop, ...) and fragment do not matter.
function keptName(request) {
  const url = new URL(request.url);
  const scope = new URL(self.registration.scope);
  if (url.origin !== scope.origin || !url.pathname.startsWith(scope.pathname)) return null;
  const name = url.pathname.slice(scope.pathname.length) || 'index.html';
  return kFiles.includes(name) ? name : null;
}

self.addEventListener('fetch', function (event) {
  if (event.request.method !== 'GET') return;
  const name = keptName(event.request);
  if (name === null) return;
  // Looked up without opening the cache, which would make it anew once it has gone.
  event.respondWith(caches.match(name, { cacheName: kCacheName }).then(function (kept) {
    return kept || fetch(event.request);
  }));
});
