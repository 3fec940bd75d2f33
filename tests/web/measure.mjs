// Figures of the show's page, for the notes (a measurement, not a test):
//   node tests/web/measure.mjs [RUNS]   (RUNS loads for each figure of the show; 7 when not given)
// the size of build/web (plain and gzip), the time from navigation to the first picture on
// the canvas (the black screen of the mode switch, and the first drawing), the main thread's
// busy share while touring (Chromium's own TaskDuration over 10 s, and over 20 s), and the
// long tasks (over 50 ms) on the main thread from navigation through 10 s of touring at 4x
// processor throttling; and how long a move of the playground's scrubber takes, for the
// gallery entry with the most steps (--scrubber measures that alone, --show the show alone); "Save animation" from the click to
// the download, for that entry and for 8, 16 and 32 whole-screen paints (--export); the
// playground's first picture and how long a link of 100 KB, 1 MB and 2 MB takes to load and a
// key pressed in it (--studio). --long with --show: the long tasks alone. --why (alone): the five
// longest tasks of each load at 4x throttling and what each is made of, from a trace (which costs
// time of its own: those loads are not the figure).
import { readdirSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { gzipSync } from 'node:zlib';

import { launch, openPage, serve, webDir } from './harness.mjs';

const scrubberOnly = process.argv.includes('--scrubber');
const exportOnly = process.argv.includes('--export');
const studioOnly = process.argv.includes('--studio');
const showOnly = process.argv.includes('--show');
const whyOnly = process.argv.includes('--why');
const runs = Number(process.argv.find((a) => /^\d+$/.test(a)) || 7);
const kTourSeconds = 20;

// Plain and gzipped bytes of `names` in build/web.
function sizes(names) {
  let plain = 0;
  let gzip = 0;
  for (const name of names) {
    const bytes = readFileSync(path.join(webDir, name));
    plain += bytes.length;
    gzip += gzipSync(bytes, { level: 9 }).length;
  }
  return `${(plain / 1024).toFixed(1)} KiB plain, ${(gzip / 1024).toFixed(1)} KiB gzip`;
}

// The show's page and the files it loads over HTTP.
function showFiles() {
  const html = readFileSync(path.join(webDir, 'index.html'), 'utf8');
  const loaded = [...html.matchAll(/(?:src|href)="([^":#?]+)"/g)].map((m) => m[1])
    .filter((name) => name.endsWith('.js') || name.endsWith('.css'));
  // The show's module, which show.js loads, and its compiled code, which the module fetches.
  const fetched = ['karvellon.js', 'karvellon.wasm'].filter((name) => readdirSync(webDir).includes(name));
  return ['index.html', ...loaded, ...fetched];
}

// When the canvas first got a picture, and first got one that is not all black.
function watchPictures() {
  const put = CanvasRenderingContext2D.prototype.putImageData;
  window.pictureTimes = {};
  CanvasRenderingContext2D.prototype.putImageData = function (image) {
    const now = performance.now();
    window.pictureTimes.first ??= now;
    if (window.pictureTimes.drawn === undefined) {
      const data = image.data;
      for (let i = 0; i < data.length; i += 4) {
        if (data[i] || data[i + 1] || data[i + 2]) {
          window.pictureTimes.drawn = now;
          break;
        }
      }
    }
    return put.apply(this, arguments);
  };
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

// A scrubber move on the playground: from the range's input to the picture of that step on
// the canvas (the worker runs the request three times: whole, to the step before, to the step).
async function scrubberMoves(browser, server) {
  const page = await openPage(browser, server.url + 'draw.html');
  await page.waitForFunction(() => window.karvellonDraw && window.karvellonDraw.gallery);
  const entries = await page.evaluate(() => window.karvellonGallery.map((e, i) => ({ name: e.name, link: e.link, i })));
  const settle = () => page.waitForFunction(() => {
    const api = window.karvellonDraw;
    return api.shown === api.requested && !api.running && !api.pending;
  }, null, { polling: 'raf' });
  let longest = null;
  for (const entry of entries) {
    await page.evaluate((hash) => { window.location.hash = hash; }, entry.link);
    await settle();
    const report = await page.evaluate(() => window.karvellonDraw.report);
    entry.steps = report.steps;
    entry.work = report.work;
    if (!longest || entry.steps > longest.steps) longest = entry;
  }
  console.log(`gallery steps: ${entries.map((e) => `${e.name} ${e.steps}`).join(', ')}`);
  await page.evaluate((hash) => { window.location.hash = hash; }, longest.link);
  await settle();
  const times = [];
  const moves = 40;
  for (let k = 1; k <= moves; ++k) {
    const step = Math.round(longest.steps * k / (moves + 1));
    const took = await page.evaluate((n) => new Promise((done) => {
      const range = document.getElementById('step');
      const start = performance.now();
      range.value = String(n);
      range.dispatchEvent(new Event('input', { bubbles: true }));
      const look = () => {
        const api = window.karvellonDraw;
        if (api.shown === api.requested && !api.running && !api.pending && Number(range.value) === n) done(performance.now() - start);
        else requestAnimationFrame(look);
      };
      requestAnimationFrame(look);
    }), step);
    times.push(took);
  }
  const sorted = [...times].sort((a, b) => a - b);
  console.log(`scrubber move on "${longest.name}" (${longest.steps} steps, ${longest.work} units of work), ${moves} moves spread over it: ` +
    `median ${median(times).toFixed(0)} ms, 90th ${sorted[Math.floor(sorted.length * 0.9)].toFixed(0)} ms, ` +
    `max ${sorted[sorted.length - 1].toFixed(0)} ms (input to the picture shown, display frames included)`);
  await page.context().close();
}

const server = await serve();
const browser = await launch();
try {
  const only = scrubberOnly || exportOnly || studioOnly || showOnly || whyOnly;
  if ((!only || showOnly) && !process.argv.includes('--long')) await showFigures();
  if (!only || showOnly) await longTasks();
  if (whyOnly) await longTaskCauses();
  if (!only || studioOnly) await studioFigures(browser, server);
  if (!only || scrubberOnly) await scrubberMoves(browser, server);
  if (!only || exportOnly) await exportTimes(browser, server);
} finally {
  await browser.close();
  await server.close();
}

// The show's page: sizes, times to the first pictures, processor time while touring.
async function showFigures() {
  const show = showFiles();
  console.log(`the show's page (${show.join(', ')}): ${sizes(show)}`);
  console.log(`all of build/web (the playground too): ${sizes(readdirSync(webDir))} (each file gzipped at level 9)`);

  const first = [];
  const drawn = [];
  for (let i = 0; i < runs; ++i) {
    const page = await openPage(browser, server.url, { beforeLoad: watchPictures });
    await page.waitForFunction(() => window.pictureTimes.drawn !== undefined);
    const times = await page.evaluate(() => window.pictureTimes);
    first.push(times.first);
    drawn.push(times.drawn);
    await page.context().close();
  }
  const spread = (list) => `median ${median(list).toFixed(0)} ms (${Math.min(...list).toFixed(0)} to ${Math.max(...list).toFixed(0)})`;
  console.log(`navigation to the first picture (${runs} loads): ${spread(first)}`);
  console.log(`navigation to the first drawing: ${spread(drawn)}`);

  // The plain page, without ?trace (whose console lines cost time of their own); the tour
  // begins 1.65 s into the show. 10 s of touring in each of `runs` loads, then 20 s in one.
  const shares = [];
  for (let i = 0; i <= runs; ++i) {
    const spans = i < runs ? [10] : [kTourSeconds];
    const page = await openPage(browser, server.url);
    const session = await page.context().newCDPSession(page);
    await session.send('Performance.enable');
    await page.waitForFunction(() => performance.now() > 2500);
    const metric = async () => {
      const { metrics } = await session.send('Performance.getMetrics');
      return Object.fromEntries(metrics.map(({ name, value }) => [name, value]));
    };
    for (const span of spans) {
      const before = await metric();
      await new Promise((resolve) => setTimeout(resolve, span * 1000));
      const after = await metric();
      const seconds = after.Timestamp - before.Timestamp;
      const share = (name) => (100 * (after[name] - before[name]) / seconds).toFixed(2);
      if (span === 10) shares.push(Number(share('TaskDuration')));
      console.log(`touring ${seconds.toFixed(1)} s: main thread busy ${share('TaskDuration')} % of one core (script ${share('ScriptDuration')} %, layout and style ${((100 * (after.LayoutDuration - before.LayoutDuration + after.RecalcStyleDuration - before.RecalcStyleDuration)) / seconds).toFixed(2)} %)`);
    }
    await page.context().close();
  }
  const sorted = [...shares].sort((a, b) => a - b);
  console.log(`busy share over 10 s of touring, ${runs} loads: ${sorted.map((v) => v.toFixed(2)).join(', ')} % ` +
    `(median ${median(shares).toFixed(2)} %, max ${sorted[sorted.length - 1].toFixed(2)} %)`);
}

// "Save animation" from the click to the download: the longest gallery entry, and whole-screen
// paints in turn, 8, 16 and 32 of them (each about 38,000 units of work).
async function exportTimes(browser, server) {
  const page = await openPage(browser, server.url + 'draw.html');
  await page.waitForFunction(() => window.karvellonDraw && window.karvellonDraw.gallery);
  const closing = await page.evaluate(() => window.karvellonGallery.find((e) => e.name === 'The closing lines').link);
  const paints = (n) => '#run=' + encodeURIComponent('C1BM0,0') +
    Array.from({ length: n }, (_, i) => '&run=' + encodeURIComponent('P' + (i % 2 ? 2 : 3) + ',4')).join('');
  const cases = [['"The closing lines"', closing], ['8 paints', paints(8)], ['16 paints', paints(16)], ['32 paints', paints(32)]];
  await page.context().close();
  // A page of its own for each case: the browser holds back a page's downloads after ten or so.
  for (const [name, link] of cases) {
    const page = await openPage(browser, server.url + 'draw.html' + (link.length < 8000 ? link : ''));
    await page.waitForFunction(() => window.karvellonDraw);
    if (link.length >= 8000) await page.evaluate((hash) => { window.location.hash = hash; }, link);
    await page.waitForFunction((wanted) => {
      const api = window.karvellonDraw;
      return window.location.hash === wanted && api.requested > 0 && api.shown === api.requested && !api.running && !api.pending;
    }, link);
    const report = await page.evaluate(() => window.karvellonDraw.report);
    const times = [];
    for (let i = 0; i < 5; ++i) {
      const started = Date.now();
      const [download] = await Promise.all([page.waitForEvent('download'), page.click('#save-animation')]);
      times.push(Date.now() - started);
      await download.path();
    }
    console.log(`"Save animation" of ${name} (${report.steps} steps, ${report.work} units of work), 5 saves: ` +
      `median ${median(times).toFixed(0)} ms (${Math.min(...times)} to ${Math.max(...times)}), click to download`);
    await page.context().close();
  }
}

// The playground: navigation to its first picture (the example drawn), and a link of 1 MB:
// from setting it to the page showing its result, then a keystroke to the result shown.
async function studioFigures(browser, server) {
  const first = [];
  for (let i = 0; i < runs; ++i) {
    const page = await openPage(browser, server.url + 'draw.html', { beforeLoad: watchPictures });
    await page.waitForFunction(() => window.pictureTimes.drawn !== undefined);
    first.push(await page.evaluate(() => window.pictureTimes.drawn));
    await page.context().close();
  }
  console.log(`playground: navigation to the first picture (${runs} loads): median ${median(first).toFixed(0)} ms ` +
    `(${Math.min(...first).toFixed(0)} to ${Math.max(...first).toFixed(0)}; each: ` +
    `${[...first].sort((x, y) => x - y).map((t) => t.toFixed(0)).join(', ')})`);
  if (process.argv.includes('--first')) return;
  for (const [name, length] of [['1 MB', 1 << 20], ['100 KB', 100 * 1024], ['2 MB', 2 << 20], ['20 characters', 20]]) {
    await longLinkFigures(browser, server, name, length);
  }
}

// A link of `length` characters (#run=RRR...): from setting it to the page showing its result;
// a change made by the page's script (an insert, as the reference's buttons make) to the next
// frame; and keys pressed in the editor, as a person types them, by the page's own clock: from
// the key's event to its frame drawn (a message posted from the next animation frame runs once
// that frame's layout and paint are done; the wait for that frame is in it), and to the start of
// the frame after that one. The short text is the plain text field, for comparison.
async function longLinkFigures(browser, server, name, length) {
  const page = await openPage(browser, server.url + 'draw.html');
  const settle = (seen) => page.waitForFunction((n) => {
    const api = window.karvellonDraw;  // there once the page's script has come, after the first paint
    return api !== undefined && api.requested > n && api.shown === api.requested && !api.running && !api.pending;
  }, seen, { polling: 'raf', timeout: 600000 });
  await settle(0);
  const seen = await page.evaluate(() => window.karvellonDraw.requested);
  const started = Date.now();
  await page.evaluate((hash) => { window.location.hash = hash; }, '#run=' + 'R'.repeat(length));
  await settle(seen);
  const loaded = Date.now() - started;
  const keys = [];
  for (let i = 0; i < 5; ++i) {
    const before = await page.evaluate(() => window.karvellonDraw.requested);
    const typed = Date.now();
    await page.evaluate(() => {
      const box = document.getElementById('runs');
      box.setRangeText('D', 0, 0, 'end');
      box.dispatchEvent(new Event('input', { bubbles: true }));
    });
    await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => done())));
    keys.push(Date.now() - typed);
    await settle(before);
  }
  console.log(`playground, a link of ${name} (#run=RRR...): ${loaded} ms from the link to its result shown; ` +
    `a change made by the page's script to the next frame: median ${median(keys)} ms (${Math.min(...keys)} to ${Math.max(...keys)})`);
  const editor = page.getByRole('textbox', { name: /^Runs/ });
  await editor.focus();
  await page.keyboard.press('Control+Home');
  await page.evaluate(() => {
    window.keyTimes = [];
    window.drawnTimes = [];
    document.addEventListener('keydown', (event) => {
      if (['Shift', 'Control', 'Alt', 'Meta'].includes(event.key)) return;
      const down = event.timeStamp;
      requestAnimationFrame(() => {
        const after = new MessageChannel();
        after.port1.onmessage = () => window.drawnTimes.push(performance.now() - down);
        after.port2.postMessage(0);
        requestAnimationFrame((frame) => window.keyTimes.push(frame - down));
      });
    }, { capture: true });
  });
  const pressedKeys = ['D', 'ArrowRight', 'Backspace', 'E', 'Shift+ArrowLeft', 'F', 'End', 'G', 'Home', 'H'];
  for (const [i, key] of pressedKeys.entries()) {
    const before = await page.evaluate(() => window.karvellonDraw.requested);
    await page.keyboard.press(key);
    await page.waitForFunction((n) => window.keyTimes.length >= n, i + 1);
    if (key.length === 1 || key === 'Backspace') await settle(before);
  }
  const drawn = await page.evaluate(() => window.drawnTimes.map((t) => Math.round(t)));
  console.log(`playground, a link of ${name}: a key pressed in the editor (10 keys as below) to its frame ` +
    `drawn: median ${median(drawn)} ms (${Math.min(...drawn)} to ${Math.max(...drawn)}): ${drawn.join(', ')}`);
  const pressed = await page.evaluate(() => window.keyTimes.map((t) => Math.round(t)));
  console.log(`playground, a link of ${name}: a key pressed in the editor (typing, arrows, Backspace, ` +
    `Shift+Left, End, Home; 10 keys) to the frame after it: median ${median(pressed)} ms ` +
    `(${Math.min(...pressed)} to ${Math.max(...pressed)}): ${pressed.join(', ')}`);
  await page.context().close();
}

// Every long task the page sees from its start, kept in window.longTasks.
function watchLongTasks() {
  window.longTasks = [];
  new PerformanceObserver((list) => {
    for (const entry of list.getEntries()) window.longTasks.push([entry.startTime, entry.duration]);
  }).observe({ type: 'longtask', buffered: true });
}

// The long tasks on the main thread from navigation through 10 s of touring (the tour begins
// 1.65 s into the show), the processor slowed down four times, in `runs` loads.
async function longTasks() {
  const found = [];
  const starts = [];
  for (let i = 0; i < runs; ++i) {
    const context = await browser.newContext();
    const page = await context.newPage();
    await page.addInitScript(watchLongTasks);
    await page.addInitScript(watchPictures);
    const session = await context.newCDPSession(page);
    await session.send('Emulation.setCPUThrottlingRate', { rate: 4 });
    await page.goto(server.url);
    await page.waitForFunction(() => document.body.dataset.state !== 'loading', null, { timeout: 60_000 });
    const began = await page.evaluate(() => performance.now());
    await page.waitForFunction((t) => performance.now() > t + 11_650, began, { timeout: 60_000, polling: 1000 });
    const tasks = await page.evaluate(() => window.longTasks);
    const drawn = await page.evaluate(() => window.pictureTimes.drawn);
    found.push(tasks);
    starts.push(`show began ${began.toFixed(0)} ms, first drawing ${drawn === undefined ? '-' : drawn.toFixed(0)} ms`);
    await context.close();
  }
  found.forEach((tasks, i) => {
    const total = tasks.reduce((sum, [, d]) => sum + Math.max(0, d - 50), 0);
    console.log(`4x throttled load ${i + 1}: ${tasks.length} long tasks` +
      (tasks.length ? ` (${tasks.map(([at, d]) => `${d.toFixed(0)} ms at ${at.toFixed(0)}`).join(', ')})` : '') +
      `, blocking time ${total.toFixed(0)} ms; ${starts[i]}`);
  });
}

// The five longest tasks of the main thread at 4x throttling from navigation through 10 s of
// touring, from a Chromium trace of each of `runs` loads, each with its largest parts (parsing
// the page, evaluating or compiling a script and which, timers, frames, layout), in ms.
async function longTaskCauses() {
  const kTaskNames = new Set(['RunTask', 'ThreadControllerImpl::RunTask', 'ThreadPool_RunTask']);
  for (let i = 0; i < runs; ++i) {
    const context = await browser.newContext();
    const page = await context.newPage();
    const session = await context.newCDPSession(page);
    await session.send('Emulation.setCPUThrottlingRate', { rate: 4 });
    const events = [];
    session.on('Tracing.dataCollected', ({ value }) => events.push(...value));
    const complete = new Promise((resolve) => session.once('Tracing.tracingComplete', resolve));
    await session.send('Tracing.start', {
      categories: 'devtools.timeline,disabled-by-default-devtools.timeline,v8,v8.wasm,v8.execute,' +
        'disabled-by-default-v8.compile,disabled-by-default-v8.wasm.detailed,blink,toplevel,loading',
      transferMode: 'ReportEvents',
    });
    await page.goto(server.url);
    await page.waitForFunction(() => document.body.dataset.state !== 'loading', null, { timeout: 60_000 });
    const began = await page.evaluate(() => performance.now());
    await page.waitForFunction((t) => performance.now() > t + 11_650, began, { timeout: 60_000, polling: 1000 });
    await session.send('Tracing.end');
    await complete;
    await context.close();

    const names = new Map();
    for (const e of events) {
      if (e.name === 'thread_name' && e.args && e.args.name === 'CrRendererMain') names.set(`${e.pid}:${e.tid}`, true);
    }
    // The renderer's main thread of the page: the one with the most events.
    const counts = new Map();
    for (const e of events) {
      const key = `${e.pid}:${e.tid}`;
      if (names.has(key)) counts.set(key, (counts.get(key) || 0) + 1);
    }
    const main = [...counts.entries()].sort((a, b) => b[1] - a[1])[0]?.[0];
    const mine = events.filter((e) => `${e.pid}:${e.tid}` === main && e.ph === 'X' && e.dur !== undefined);
    // The outermost task events only (one task may be traced as two, one inside the other).
    const all = mine.filter((e) => kTaskNames.has(e.name));
    const outer = all.filter((e) => !all.some((o) => o !== e && o.ts <= e.ts && o.ts + o.dur >= e.ts + e.dur &&
      (o.ts < e.ts || o.dur > e.dur || all.indexOf(o) < all.indexOf(e))));
    const tasks = outer.sort((a, b) => b.dur - a.dur).slice(0, 5);
    const start = Math.min(...events.filter((e) => e.name === 'navigationStart' || e.name === 'TracingStartedInBrowser').map((e) => e.ts));
    const lines = tasks.map((task) => {
      const inside = mine.filter((e) => e !== task && e.ts >= task.ts && e.ts + e.dur <= task.ts + task.dur &&
        !kTaskNames.has(e.name));
      // The time of each kind of part (by name and script), nested parts counted in their own
      // kind too.
      const kinds = new Map();
      for (const e of inside) {
        const data = (e.args && (e.args.data || e.args.beginData)) || {};
        const url = data.url || (e.args && e.args.fileName) || (data.stackTrace && data.stackTrace[0] && data.stackTrace[0].url);
        const where = (url ? ' ' + String(url).replace(/^.*\//, '') : '') + (data.functionName ? ' ' + data.functionName : '');
        const kind = e.name + where;
        const [time, count] = kinds.get(kind) || [0, 0];
        kinds.set(kind, [time + e.dur, count + 1]);
      }
      const parts = [...kinds.entries()].sort((a, b) => b[1][0] - a[1][0]).slice(0, 8)
        .map(([kind, [time, count]]) => `${kind} ${(time / 1000).toFixed(1)}${count > 1 ? ` (${count})` : ''}`);
      return `${(task.dur / 1000).toFixed(0)} ms at ${((task.ts - start) / 1000).toFixed(0)} (${parts.join(', ')})`;
    });
    console.log(`traced 4x load ${i + 1}, the longest tasks: ${lines.join('; ')}`);
  }
}
