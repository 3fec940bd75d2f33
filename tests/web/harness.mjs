// What the browser tests share: the built pages served from 127.0.0.1 on a free port,
// Debian's Chromium (never a downloaded one) driven by playwright-core, and pages that
// collect every console error and warning. Tests wait for conditions, never for set times.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { createReadStream, existsSync, readFileSync, statSync } from 'node:fs';
import { createServer } from 'node:http';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { createGzip } from 'node:zlib';

import { chromium } from 'playwright-core';

const here = path.dirname(fileURLToPath(import.meta.url));
export const repoDir = path.resolve(here, '..', '..');
export const webDir = process.env.KARVELLON_WEB_DIR || path.join(repoDir, 'build', 'web');
export const binDir = process.env.KARVELLON_BIN_DIR || path.join(repoDir, 'build', 'dev', 'bin');

// Long enough for a loaded two-core machine; a wait ends as soon as its condition holds.
export const kPatience = 120_000;

const kTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.png': 'image/png',
  '.webmanifest': 'application/manifest+json',
  '.wasm': 'application/wasm',
  '.mp4': 'video/mp4',
  '.webm': 'video/webm',
};

// A static server of `root` on 127.0.0.1, on a port the system picks. options.gzip: compress
// what it sends to a client that takes gzip, as a real host would; options.cache: let the
// browser keep files for a day instead of asking again each time.
export async function serve(root = webDir, options = {}) {
  const base = path.resolve(root);
  const server = createServer((request, response) => {
    const { pathname } = new URL(request.url, 'http://127.0.0.1');
    const wanted = path.resolve(base, '.' + decodeURIComponent(pathname));
    let file = wanted;
    if (existsSync(file) && statSync(file).isDirectory()) file = path.join(file, 'index.html');
    if ((file !== base && !file.startsWith(base + path.sep)) || !existsSync(file)) {
      response.writeHead(404, { 'Content-Type': 'text/plain' });
      response.end('not found');
      return;
    }
    const headers = {
      'Content-Type': kTypes[path.extname(file)] || 'application/octet-stream',
      'Cache-Control': options.cache ? 'max-age=86400' : 'no-store',
    };
    const zipped = options.gzip && /\bgzip\b/.test(request.headers['accept-encoding'] || '');
    if (zipped) {
      headers['Content-Encoding'] = 'gzip';
      headers.Vary = 'Accept-Encoding';
    }
    response.writeHead(200, headers);
    const stream = createReadStream(file);
    if (zipped) {
      stream.pipe(createGzip()).pipe(response);
    } else {
      stream.pipe(response);
    }
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address();
  return {
    url: `http://127.0.0.1:${port}/`,
    close: () => new Promise((resolve) => server.close(resolve)),
  };
}

// The page as a file:// URL.
export function fileUrl(page = 'index.html') {
  return pathToFileURL(path.join(webDir, page)).href;
}

function findChromium() {
  if (process.env.KARVELLON_CHROMIUM) return process.env.KARVELLON_CHROMIUM;
  for (const name of ['chromium', 'chromium-browser']) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' }).trim();
    } catch {
      // not on PATH under this name
    }
  }
  return '/usr/bin/chromium';
}

export async function launch() {
  return chromium.launch({
    executablePath: findChromium(),
    headless: true,
    // No background traffic: the machine's network is closed and the tests need none.
    args: [
      '--disable-gpu',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
      '--no-first-run',
      '--disable-quic',
    ],
  });
}

// A fresh browser context whose every wait (a page load, a click, a selector) has the same
// patience as the tests' own waits, instead of Playwright's half a minute.
export async function newContext(browser, options) {
  const context = await browser.newContext(options);
  context.setDefaultTimeout(kPatience);
  context.setDefaultNavigationTimeout(kPatience);
  return context;
}

// A fresh context and page, with the picture tools below; page.problems collects console
// errors, warnings and uncaught exceptions, which no page of ours may produce. options:
// viewport, deviceScaleFactor, hasTouch, isMobile, beforeLoad (a script run before the page's
// own), prepare(page) (awaited before the page is opened, to route its requests), waitUntil
// (what page.goto waits for: 'load' unless given).
export async function openPage(browser, url, options = {}) {
  const context = await newContext(browser, {
    viewport: options.viewport || { width: 1400, height: 1040 },
    deviceScaleFactor: options.deviceScaleFactor || 1,
    hasTouch: options.hasTouch || false,
    isMobile: options.isMobile || false,
    acceptDownloads: true,
  });
  const page = await context.newPage();
  page.problems = [];
  page.on('console', (message) => {
    if (message.type() === 'error' || message.type() === 'warning') {
      page.problems.push(`${message.type()}: ${message.text()}`);
    }
  });
  page.on('pageerror', (error) => page.problems.push(`uncaught: ${error.message}`));
  if (options.beforeLoad) await page.addInitScript(options.beforeLoad);
  if (options.prepare) await options.prepare(page);
  await page.goto(url, { waitUntil: options.waitUntil || 'load' });
  await addPictureTools(page);
  return page;
}

// Waits until the show's trace holds an event for which `test(event, arg)` is true; returns it.
export async function waitForEvent(page, test, arg) {
  const handle = await page.waitForFunction(
    ([source, value]) => {
      const check = new Function('return ' + source)();
      const trace = window.karvellonTrace || [];
      return trace.find((event) => check(event, value)) || false;
    },
    [test.toString(), arg],
    { timeout: kPatience, polling: 50 },
  );
  return handle.jsonValue();
}

// Stops the show at its break prompt, where the picture holds still.
export async function stillPicture(page) {
  await waitForEvent(page, (event, n) => event.event === 'step' && event.n >= n, 1);
  await page.keyboard.press('Control+Pause');
  await page.waitForSelector('body[data-state="key-wanted"]');
}

export async function trace(page) {
  return page.evaluate(() => window.karvellonTrace || []);
}

// Gives the page window.karvellonPictures: digest(canvas, areas) (SHA-256 of its RGBA, or of
// the areas [x, y, w, h] of it, hex), decode(pngBase64, areas) (the same of a PNG as the
// browser decodes it) and known, a map from digests to names that `remember` fills.
export async function addPictureTools(page) {
  await page.evaluate(() => {
    async function digestBytes(bytes) {
      const hash = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
      return Array.from(hash, (b) => b.toString(16).padStart(2, '0')).join('');
    }
    // Read through a copy made for reading, so the page's own canvas stays as the page made it.
    const copy = document.createElement('canvas');
    const copyContext = copy.getContext('2d', { willReadFrequently: true });
    // The pixels of `source` (a canvas or a bitmap), or of the areas [x, y, w, h] of it.
    function rgba(source, areas) {
      copy.width = source.width;
      copy.height = source.height;
      copyContext.drawImage(source, 0, 0);
      if (!areas) return copyContext.getImageData(0, 0, copy.width, copy.height).data;
      const parts = areas.map(([x, y, w, h]) => copyContext.getImageData(x, y, w, h).data);
      const all = new Uint8Array(parts.reduce((sum, part) => sum + part.length, 0));
      let at = 0;
      for (const part of parts) {
        all.set(part, at);
        at += part.length;
      }
      return all;
    }
    async function bitmapOf(png) {
      const bytes = Uint8Array.from(atob(png), (c) => c.charCodeAt(0));
      return createImageBitmap(new Blob([bytes], { type: 'image/png' }), {
        colorSpaceConversion: 'none',
        premultiplyAlpha: 'none',
      });
    }
    window.karvellonPictures = {
      known: {},
      bitmapOf: bitmapOf,
      rgba: rgba,
      digest: (canvas, areas) => digestBytes(rgba(canvas, areas)),
      decode: async (png, areas) => digestBytes(rgba(await bitmapOf(png), areas)),
    };
  });
}

export function pngBase64(file) {
  return readFileSync(file).toString('base64');
}

// Waits until the show's canvas, in `areas` (all of it when absent), equals the PNG `file`.
export async function waitForPicture(page, file, areas, what = file) {
  const png = pngBase64(file);
  const want = await page.evaluate(([data, parts]) => window.karvellonPictures.decode(data, parts),
    [png, areas]);
  return poll(page, async ([digest, parts]) => {
    const tools = window.karvellonPictures;
    return (await tools.digest(document.getElementById('screen'), parts)) === digest;
  }, [want, areas], what);
}

// The page ends cleanly: nothing on its console but plain log lines.
export async function finish(page) {
  const problems = page.problems;
  await page.context().close();
  assert.deepEqual(problems, [], 'console errors and warnings');
}

// Teaches the page's picture tools the recorder's pictures: [{name, file}].
export async function remember(page, pictures) {
  const list = pictures.map(({ name, file }) => ({
    name,
    png: pngBase64(file),
  }));
  await page.evaluate(async (items) => {
    for (const item of items) {
      window.karvellonPictures.known[await window.karvellonPictures.decode(item.png)] = item.name;
    }
  }, list);
}

// Evaluates `fn(arg)` in the page again and again until it gives something truthy; returns it.
// For conditions that need an asynchronous look (waitForFunction takes only plain ones).
export async function poll(page, fn, arg, what = 'the condition') {
  const deadline = Date.now() + kPatience;
  for (;;) {
    const value = await page.evaluate(fn, arg);
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`gave up waiting for ${what}`);
  }
}

// Runs the recorder; returns its exit status.
export function capture(args) {
  try {
    execFileSync(path.join(binDir, 'karvellon-capture'), args, { stdio: 'pipe' });
    return 0;
  } catch (error) {
    if (typeof error.status === 'number') return error.status;
    throw error;
  }
}
