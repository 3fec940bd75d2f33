// The playground's steps: a link's step=N is karvellon-draw --steps N pixel for pixel, the
// scrubber spans the request's steps and moves one at a time, plays and pauses, marks the pen
// over the picture and lights the step's command; "Save animation" draws them as a GIF.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';

import { binDir, kPatience, openPage } from './harness.mjs';
import { sharedSession } from './session.mjs';
import { canvasDigest, linkArgs, output, pngDigest, runTool, settled } from './draw_support.mjs';

const session = sharedSession('karvellon-draw-steps');
const { work } = session;

const kRequests = [
  { name: 'moves and a paint', link: '#run=C4BM10%2C10R20D15L20U15&run=BF3P2%2C4&run=NR9NU9' },
  { name: 'a string called twice', link: '#run=C13BM200%2C200X%7BA%7D&run=X%7BA%7DE5&string=A%3DR10D10X%7BB%7D&string=B%3DL4' },
  { name: 'stroke text after the runs', link: '#run=C2BM300%2C40R5&text=K1&position=BM300%2C100&colour=C14&scale=S4' },
  { name: 'a failure on the way', link: '#run=R5D5&run=U5L2Q&run=L9' },
];

// The request's whole count of steps, as karvellon-draw says it.
function totalSteps(link) {
  return JSON.parse(runTool(linkArgs(link)).line).steps;
}

async function scrubber(page) {
  return page.evaluate(() => {
    const range = document.getElementById('step');
    return { max: Number(range.max), value: Number(range.value), info: document.getElementById('step-info').textContent,
      playing: document.getElementById('play').getAttribute('aria-pressed') === 'true' };
  });
}

test('step=N is karvellon-draw --steps N, pixel for pixel, for every N', async (t) => {
  const page = await openPage(session.browser, session.server.url + 'draw.html');
  let seen = (await settled(page)).requested;
  for (const c of kRequests) {
    const total = totalSteps(c.link);
    assert.ok(total >= 5, `${c.name}: ${total} steps`);
    for (let n = 0; n <= total; ++n) {
      const link = `${c.link}&step=${n}`;
      await page.evaluate((hash) => { window.location.hash = hash; }, link);
      const shown = await settled(page, seen);
      seen = shown.requested;
      const png = path.join(work, 'step.png');
      const tool = runTool(linkArgs(link), png);
      assert.equal(shown.result, tool.line, `${c.name}, step ${n}`);
      assert.equal(JSON.parse(tool.line).steps <= n, true, `${c.name}, step ${n}: the steps that ran`);
      assert.equal(await canvasDigest(page), await pngDigest(page, png), `${c.name}, step ${n}: the picture`);
      const range = await scrubber(page);
      assert.deepEqual([range.max, range.value], [total, n], `${c.name}, step ${n}: the scrubber`);
      // The command line says --steps N, and a shell running it says what the page does.
      assert.match(shown.command, new RegExp(`--steps ${n}\\b`));
      const fromShell = output('bash', ['-c', shown.command], { env: { ...process.env, PATH: `${binDir}:${process.env.PATH}` } });
      assert.equal(fromShell.line, tool.line, `${c.name}, step ${n}: ${shown.command}`);
    }
    t.diagnostic(`${c.name}: ${total} steps, each as the tool draws it`);
  }
  assert.deepEqual(page.problems, []);
  await page.context().close();
});

test('the scrubber moves a step at a time, lights the command and marks the pen over the picture', async () => {
  const link = kRequests[1].link;
  const total = totalSteps(link);
  const page = await openPage(session.browser, session.server.url + 'draw.html' + link);
  let shown = await settled(page);
  const pen = JSON.parse(runTool(linkArgs(link)).line).pen;
  assert.deepEqual(await scrubber(page), { max: total, value: total, info: `Step ${total} of ${total}, pen at ${pen}`, playing: false });
  assert.equal(await page.locator('#pen-mark').isHidden(), true, 'no mark on the finished picture');
  // Back from the end: step=N joins the link.
  await page.getByRole('button', { name: 'One step back' }).click();
  shown = await settled(page, shown.requested);
  assert.equal(shown.hash, `${link}&step=${total - 1}`);
  // To step 4 (C13, B, M200,200, X{A}): the call lights in the run.
  await page.evaluate(() => { window.location.hash = window.location.hash.replace(/step=\d+/, 'step=4'); });
  shown = await settled(page, shown.requested);
  // The lit characters of each box, joined (a command may span several coloured pieces).
  const lit = () => page.evaluate(() => {
    const out = {};
    for (const m of document.querySelectorAll('.mark-step')) {
      const id = m.closest('.code-box').querySelector('textarea').id;
      out[id] = (out[id] || '') + m.textContent;
    }
    return Object.entries(out);
  });
  assert.deepEqual(await lit(), [['runs', 'X{A}']]);
  // On: the first command of the string it calls lights in the strings box.
  await page.getByRole('button', { name: 'One step on' }).click();
  shown = await settled(page, shown.requested);
  assert.match(shown.hash, /&step=5$/);
  assert.deepEqual(await lit(), [['strings', 'R10']]);
  assert.match((await scrubber(page)).info, /^Step 5 of \d+: R10, pen at 210,200$/);
  // The mark sits over the pen's pixel, and the picture under it is the tool's.
  const place = await page.evaluate(() => {
    const canvas = document.getElementById('screen').getBoundingClientRect();
    const mark = document.getElementById('pen-mark').getBoundingClientRect();
    return [(mark.left + mark.width / 2 - canvas.left) / canvas.width * 640, (mark.top + mark.height / 2 - canvas.top) / canvas.height * 480];
  });
  assert.ok(Math.abs(place[0] - 210.5) < 1.5 && Math.abs(place[1] - 200.5) < 1.5, `the mark at ${place}`);
  const png = path.join(work, 'marked.png');
  runTool(linkArgs(`${link}&step=5`), png);
  assert.equal(await canvasDigest(page), await pngDigest(page, png));
  // Typing shows the finished picture again.
  await page.locator('#runs').click();
  await page.keyboard.press('Control+End');
  await page.keyboard.type('D1');
  shown = await settled(page, shown.requested);
  assert.doesNotMatch(shown.hash, /step=/);
  assert.equal(await page.locator('#pen-mark').isHidden(), true);
  assert.deepEqual(page.problems, []);
  await page.context().close();
});

test('play runs the drawing to its end at the chosen speed, and pause stops it', async () => {
  // A thousand steps, each drawing.
  const link = '#run=' + encodeURIComponent('C10BM20,240' + 'E1F1'.repeat(300));
  const total = totalSteps(link);
  const page = await openPage(session.browser, session.server.url + 'draw.html' + link + '&step=0');
  let shown = await settled(page);
  // Slow enough that the pause comes long before the end.
  await page.selectOption('#speed', '15');
  await page.getByRole('button', { name: 'Play' }).click();
  await page.waitForFunction(() => Number(document.getElementById('step').value) > 0, null, { timeout: kPatience });
  await page.getByRole('button', { name: 'Pause' }).click();
  shown = await settled(page, shown.requested);
  const paused = await scrubber(page);
  assert.equal(paused.playing, false);
  assert.ok(paused.value > 0 && paused.value < total, `paused at ${paused.value} of ${total}`);
  // Sixty frames later nothing has moved: a playing scrubber would have, some fifteen steps.
  const requested = await page.evaluate(() => new Promise((done) => {
    let frames = 60;
    const next = () => (--frames > 0 ? requestAnimationFrame(next) : done(window.karvellonDraw.requested));
    requestAnimationFrame(next);
  }));
  assert.equal(requested, shown.requested);
  assert.equal((await scrubber(page)).value, paused.value);
  // Played again, faster, it runs to the end and stops there, the link without a step.
  await page.selectOption('#speed', '1000');
  await page.getByRole('button', { name: 'Play' }).click();
  await page.waitForFunction(() => document.getElementById('play').getAttribute('aria-pressed') === 'false' &&
    !/step=/.test(window.location.hash), null, { timeout: kPatience });
  shown = await settled(page, 0);
  assert.equal(shown.hash, link);
  assert.deepEqual(await scrubber(page), { max: total, value: total, info: (await scrubber(page)).info, playing: false });
  assert.deepEqual(page.problems, []);
  await page.context().close();
});

// A GIF as the browser decodes it: its frames' count, size and delays (centiseconds), and
// whether its last frame, composed, is the PNG `png` with each pixel a `factor` square.
async function gifFacts(page, gif, png, factor) {
  return page.evaluate(async ([gifData, pngData, f]) => {
    const bytes = (text) => Uint8Array.from(atob(text), (c) => c.charCodeAt(0));
    const decoder = new ImageDecoder({ data: bytes(gifData), type: 'image/gif' });
    await decoder.tracks.ready;
    await decoder.completed;
    const count = decoder.tracks.selectedTrack.frameCount;
    const delays = [];
    let last = null;
    for (let i = 0; i < count; ++i) {
      const { image } = await decoder.decode({ frameIndex: i });
      delays.push(Math.round(image.duration / 10000));
      if (i === count - 1) last = image;
      else image.close();
    }
    const pixels = (source, width, height) => {
      const canvas = new OffscreenCanvas(width, height);
      const context = canvas.getContext('2d');
      context.imageSmoothingEnabled = false;
      context.drawImage(source, 0, 0, width, height);
      return context.getImageData(0, 0, width, height).data;
    };
    const width = last.displayWidth;
    const height = last.displayHeight;
    const got = pixels(last, width, height);
    // Closed once read: a frame left to the collector is a console error, when it comes.
    last.close();
    const want = pixels(await createImageBitmap(new Blob([bytes(pngData)], { type: 'image/png' })), 640 * f, 480 * f);
    let same = got.length === want.length;
    for (let i = 0; same && i < got.length; ++i) same = got[i] === want[i];
    return { count, width, height, delays, lastIsFinished: same };
  }, [readFileSync(gif).toString('base64'), readFileSync(png).toString('base64'), factor]);
}

test('"Save animation" saves a GIF of the drawing, a frame a step, the finished picture last', async (t) => {
  const cases = [
    // Every step but the first of the first case draws, so each is a frame of its own.
    { name: 'a few steps', link: '#run=C14BM100%2C100R30D30L30U30&run=E9F9G9H9', factor: 1 },
    { name: 'more steps than frames', link: '#run=' + encodeURIComponent('R1U1'.repeat(150) + 'R1D1'.repeat(160)), factor: 1, frames: 600 },
    { name: 'twice the size', link: '#run=C12BM10%2C10R600D400&run=BF2P4%2C12', factor: 2 },
  ];
  const page = await openPage(session.browser, session.server.url + 'draw.html');
  let seen = (await settled(page)).requested;
  for (const c of cases) {
    await page.evaluate((hash) => { window.location.hash = hash; }, c.link);
    seen = (await settled(page, seen)).requested;
    await page.selectOption('#factor', String(c.factor));
    const [download] = await Promise.all([
      page.waitForEvent('download', { timeout: kPatience }),
      page.getByRole('button', { name: 'Save animation' }).click(),
    ]);
    assert.match(download.suggestedFilename(), /^karvellon-draw-\d{8}-\d{6}(-\dx)?\.gif$/);
    const gif = path.join(work, 'drawing.gif');
    await download.saveAs(gif);
    const finished = path.join(work, 'finished.png');
    runTool(linkArgs(c.link), finished);
    const gifSeen = await gifFacts(page, gif, finished, c.factor);
    // Frames: every step whose picture differs from the one before (all of them here), at
    // most 600.
    const total = totalSteps(c.link);
    let want = c.frames;
    if (!want) {
      want = 0;
      let before = null;
      for (let n = 1; n <= total; ++n) {
        const png = path.join(work, `frame-${n}.png`);
        runTool(linkArgs(`${c.link}&step=${n}`), png);
        const digest = await pngDigest(page, png);
        if (digest !== before) ++want;
        before = digest;
      }
    }
    assert.equal(gifSeen.count, want, `${c.name}: frames`);
    assert.deepEqual([gifSeen.width, gifSeen.height], [640 * c.factor, 480 * c.factor]);
    assert.equal(gifSeen.delays[gifSeen.delays.length - 1], 300, `${c.name}: the last frame held`);
    assert.ok(gifSeen.lastIsFinished, `${c.name}: the last frame is the finished picture`);
    const frames = gifSeen.delays;
    t.diagnostic(`${c.name}: ${total} steps, ${frames.length} frames, ${readFileSync(gif).length} bytes`);
  }
  assert.deepEqual(page.problems, []);
  await page.context().close();
});
