// Both pages as one installable app: the manifest and its icons, the pictures drawn by the
// programs themselves, offline use after one visit, a new build's cache taking over whole, and
// the pages still running from disk without a worker.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { appendFileSync, cpSync, readFileSync, readdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';

import {
  binDir, fileUrl, finish, kPatience, openPage, repoDir, serve, waitForEvent, webDir,
} from './harness.mjs';
import { sharedSession } from './session.mjs';

const session = sharedSession('karvellon-app');
const { work } = session;

// Width and height of a PNG, from its header.
function pngSize(file) {
  const bytes = readFileSync(file);
  assert.equal(bytes.toString('latin1', 1, 4), 'PNG', `${file} is a PNG`);
  return [bytes.readUInt32BE(16), bytes.readUInt32BE(20)];
}

// Waits until the page is controlled by an active service worker; gives its cache's names.
async function controlled(page) {
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null, null, { timeout: kPatience });
  return page.evaluate(() => caches.keys());
}

async function drawn(page) {
  await page.waitForFunction(() => {
    const api = window.karvellonDraw;
    return api && api.requested > 0 && api.shown === api.requested && !api.running && api.report;
  }, null, { timeout: kPatience, polling: 20 });
  return page.evaluate(() => window.karvellonDraw.report.line);
}

test('the manifest names the app, how it opens, its colours and its icons', () => {
  const manifest = JSON.parse(readFileSync(path.join(webDir, 'manifest.webmanifest'), 'utf8'));
  assert.equal(manifest.name, 'KARVELLON');
  assert.ok(manifest.short_name && manifest.short_name.length <= 12);
  assert.ok(['standalone', 'fullscreen'].includes(manifest.display));
  assert.ok(readdirSync(webDir).includes(manifest.start_url.replace(/^\.\//, '')), 'the start page exists');
  for (const key of ['background_color', 'theme_color']) assert.match(manifest[key], /^#[0-9a-f]{6}$/);
  const icons = manifest.icons.map((icon) => {
    const [w, h] = pngSize(path.join(webDir, icon.src));
    assert.equal(`${w}x${h}`, icon.sizes, `${icon.src} is as large as it says`);
    return `${icon.sizes} ${icon.purpose}`;
  });
  for (const want of ['192x192 any', '512x512 any', '512x512 maskable']) assert.ok(icons.includes(want), want);
  for (const page of ['index.html', 'draw.html']) {
    const html = readFileSync(path.join(webDir, page), 'utf8');
    assert.match(html, /<link rel="manifest" href="manifest.webmanifest">/, page);
    assert.match(html, /<meta name="theme-color"/, page);
    assert.match(html, /<meta property="og:image" content="board.png">/, page);
  }
});

test('the preview picture and the icons are what the programs draw', () => {
  const drawnNow = path.join(work, 'pictures');
  execFileSync('bash', [path.join(repoDir, 'scripts', 'web-pictures.sh'), binDir, drawnNow], { stdio: 'pipe' });
  for (const name of readdirSync(drawnNow)) {
    assert.ok(readFileSync(path.join(drawnNow, name)).equals(readFileSync(path.join(webDir, name))),
      `${name} is not what the programs draw now (make docs draws it again)`);
  }
});

test('the service worker keeps every file of the build', () => {
  const kept = readFileSync(path.join(webDir, 'sw.js'), 'utf8').match(/"files": (\[[^\]]*\])/)[1];
  const files = readdirSync(webDir).filter((name) => name !== 'sw.js').sort();
  assert.deepEqual(JSON.parse(kept).sort(), files);
});

test('after one visit both pages work with the network off', async () => {
  const page = await openPage(session.browser, session.server.url + '?trace');
  await waitForEvent(page, (event) => event.event === 'step');
  const names = await page.evaluate(async () => {
    const registration = await navigator.serviceWorker.ready;
    return [registration.active.state, await caches.keys()];
  });
  assert.equal(names[1].length, 1, 'one cache');

  await page.context().setOffline(true);
  await page.reload();
  await controlled(page);
  await waitForEvent(page, (event) => event.event === 'step');
  await page.goto(session.server.url + 'draw.html#run=C4BM10%2C10R50');
  assert.match(await drawn(page), /"pen":\[60,10\]/);
  // The folder itself is the show's page.
  await page.goto(session.server.url + '?trace&loop');
  await waitForEvent(page, (event) => event.event === 'stage' && event.name === 'frame');
  await finish(page);
});

// Makes `dir` a new build: `file` changed, the service worker written anew for it.
function rebuild(dir, file, text) {
  appendFileSync(path.join(dir, file), text);
  const files = readFileSync(path.join(dir, 'sw.js'), 'utf8').match(/"files": (\[[^\]]*\])/)[1];
  execFileSync('python3', [path.join(repoDir, 'cmake', 'service_worker.py'),
    path.join(repoDir, 'src', 'platform', 'web', 'service_worker.js'), path.join(dir, 'sw.js'),
    ...JSON.parse(files).map((name) => path.join(dir, name))]);
}

test('a new build takes over whole, once no page of the old one is open', async () => {
  const dir = path.join(work, 'web');
  cpSync(webDir, dir, { recursive: true });
  const own = await serve(dir);
  try {
    const page = await openPage(session.browser, own.url + 'index.html');
    await page.evaluate(() => navigator.serviceWorker.ready);
    await page.reload();
    const [oldCache] = await controlled(page);
    const css = () => page.evaluate(() => fetch('page.css').then((r) => r.text()));
    const oldCss = await css();

    rebuild(dir, 'page.css', '\n/* the next build */\n');
    rebuild(dir, 'show.js', '\n// the next build\n');
    // The open page finds the new worker; until it closes, it keeps the old build's files.
    await page.evaluate(async () => {
      const registration = await navigator.serviceWorker.getRegistration();
      await registration.update();
      const next = registration.installing || registration.waiting;
      if (next && next.state !== 'installed') {
        await new Promise((done) => next.addEventListener('statechange', () => {
          if (next.state === 'installed') done();
        }));
      }
    });
    assert.equal(await css(), oldCss, 'the open page keeps the old build');
    const both = await page.evaluate(() => caches.keys());
    assert.equal(both.length, 2, 'the new build has its own cache beside the old one');

    const context = page.context();
    await page.close();
    const next = await context.newPage();
    await next.goto(own.url + 'index.html');
    await next.waitForFunction(async (old) => {
      const names = await caches.keys();
      return names.length === 1 && names[0] !== old;
    }, oldCache, { timeout: kPatience, polling: 100 });
    // A page of the new build: reloaded under the new worker, every file is the new one.
    await next.reload();
    const files = await next.evaluate(async () => Promise.all(['page.css', 'show.js'].map(
      (name) => fetch(name).then((r) => r.text()))));
    assert.ok(files[0].endsWith('/* the next build */\n'), `page.css ends ${JSON.stringify(files[0].slice(-40))}`);
    assert.ok(files[1].endsWith('// the next build\n'), `show.js ends ${JSON.stringify(files[1].slice(-40))}`);
    await context.close();
  } finally {
    await own.close();
  }
});

test('a new worker served before the rest of its build keeps none of the old files', async () => {
  const dir = path.join(work, 'half');
  cpSync(webDir, dir, { recursive: true });
  const own = await serve(dir);
  try {
    const page = await openPage(session.browser, own.url + 'index.html');
    await page.evaluate(() => navigator.serviceWorker.ready);
    await page.reload();
    const [oldCache] = await controlled(page);
    const css = () => page.evaluate(() => fetch('page.css').then((r) => r.text()));
    const oldCss = await css();

    // Halfway through a deploy: the new build's worker is there, its page.css not yet.
    rebuild(dir, 'page.css', '\n/* the next build */\n');
    const newCss = readFileSync(path.join(dir, 'page.css'), 'utf8');
    writeFileSync(path.join(dir, 'page.css'), oldCss);
    const update = () => page.evaluate(async () => {
      const registration = await navigator.serviceWorker.getRegistration();
      await registration.update();
      const next = registration.installing || registration.waiting;
      if (!next) return 'none';
      if (next.state === 'installing') {
        await new Promise((done) => next.addEventListener('statechange', () => {
          if (next.state !== 'installing') done();
        }));
      }
      return next.state;
    });
    assert.equal(await update(), 'redundant', 'the new worker does not install on a half deploy');
    assert.deepEqual(await page.evaluate(() => caches.keys()), [oldCache], 'only the old build\'s cache');
    assert.equal(await css(), oldCss, 'the page keeps the old build');

    // The deploy complete: the new worker installs, with the new file.
    writeFileSync(path.join(dir, 'page.css'), newCss);
    assert.equal(await update(), 'installed');
    const context = page.context();
    await page.close();
    const next = await context.newPage();
    await next.goto(own.url + 'index.html');
    await next.waitForFunction(async (old) => {
      const names = await caches.keys();
      return names.length === 1 && names[0] !== old;
    }, oldCache, { timeout: kPatience, polling: 100 });
    await next.reload();
    assert.equal(await next.evaluate(() => fetch('page.css').then((r) => r.text())), newCss);
    await context.close();
  } finally {
    await own.close();
  }
});

test('opened from disk, both pages run without a worker', async () => {
  const show = await openPage(session.browser, fileUrl('index.html') + '?trace');
  await waitForEvent(show, (event) => event.event === 'step');
  assert.equal(await show.evaluate(() => !!navigator.serviceWorker?.controller), false);
  await finish(show);
  const draw = await openPage(session.browser, fileUrl('draw.html') + '#run=C4BM10%2C10R50');
  assert.match(await drawn(draw), /"pen":\[60,10\]/);
  await finish(draw);
});
