// The playground's steps: a link's step=N is karvellon-draw --steps N pixel for pixel, the
// scrubber spans the request's steps and moves one at a time, plays and pauses, marks the pen
// over the picture and lights the step's command; "Save animation" draws them as a GIF.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { binDir, kPatience, launch, openPage, serve } from './harness.mjs';
import { canvasDigest, linkArgs, output, pngDigest, runTool, settled } from './draw_support.mjs';

let server;
let browser;
const work = mkdtempSync(path.join(tmpdir(), 'karvellon-draw-steps-'));

before(async () => {
  [server, browser] = await Promise.all([serve(), launch()]);
});

after(async () => {
  await browser?.close();
  await server?.close();
  rmSync(work, { recursive: true, force: true });
});

const kRequests = [
  { name: 'moves and a paint', link: '#run=C4BM10%2C10R20D15L20U15&run=BF3P2%2C4&run=NR9NU9' },
  { name: 'a string called twice', link: '#run=C13BM200%2C200X%7BA%7D&run=X%7BA%7DE5&string=A%3DR10D10X%7BB%7D&string=B%3DL4' },
  { name: 'stroke text after the runs', link: '#run=C2BM300%2C40R5&text=K1&position=BM300%2C100&colour=C14&scale=S4' },
  { name: 'a failure on the way', link: '#run=R5D5&run=U5Q&run=L9' },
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
  const page = await openPage(browser, server.url + 'draw.html');
  let seen = (await settled(page)).requested;
  for (const c of kRequests) {
    const total = totalSteps(c.link);
    assert.ok(total > 5, `${c.name}: ${total} steps`);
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
  const page = await openPage(browser, server.url + 'draw.html' + link);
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
  const lit = () => page.evaluate(() => [...document.querySelectorAll('.mark-step')].map((m) => [m.closest('.code-box').querySelector('textarea').id, m.textContent]));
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
  const page = await openPage(browser, server.url + 'draw.html' + link + '&step=0');
  let shown = await settled(page);
  await page.selectOption('#speed', '1000');
  await page.getByRole('button', { name: 'Play' }).click();
  await page.waitForFunction(() => Number(document.getElementById('step').value) > 0, null, { timeout: kPatience });
  await page.getByRole('button', { name: 'Pause' }).click();
  shown = await settled(page, shown.requested);
  const paused = await scrubber(page);
  assert.equal(paused.playing, false);
  assert.ok(paused.value > 0 && paused.value < total, `paused at ${paused.value} of ${total}`);
  // Ten frames later nothing has moved: at this speed a playing scrubber would have.
  const requested = await page.evaluate(() => new Promise((done) => {
    let frames = 10;
    const next = () => (--frames > 0 ? requestAnimationFrame(next) : done(window.karvellonDraw.requested));
    requestAnimationFrame(next);
  }));
  assert.equal(requested, shown.requested);
  assert.equal((await scrubber(page)).value, paused.value);
  // Played again, it runs to the end and stops there, the link without a step.
  await page.getByRole('button', { name: 'Play' }).click();
  await page.waitForFunction(() => document.getElementById('play').getAttribute('aria-pressed') === 'false' &&
    !/step=/.test(window.location.hash), null, { timeout: kPatience });
  shown = await settled(page, 0);
  assert.equal(shown.hash, link);
  assert.deepEqual(await scrubber(page), { max: total, value: total, info: (await scrubber(page)).info, playing: false });
  assert.deepEqual(page.problems, []);
  await page.context().close();
});

// The frames of a GIF as ImageMagick reads them: their count, delays, and the last one whole.
function gifFrames(file) {
  const lines = execFileSync('identify', ['-format', '%w %h %T\n', file], { encoding: 'utf8' }).trim().split('\n');
  return lines.map((line) => line.split(' ').map(Number));
}

test('"Save animation" saves a GIF of the drawing, a frame a step, the finished picture last', async (t) => {
  const cases = [
    // Every step draws, so every step is a frame of its own.
    { name: 'a few steps', link: '#run=C14BM100%2C100R30D30L30U30&run=E9F9G9H9', factor: 1 },
    { name: 'more steps than frames', link: '#run=' + encodeURIComponent('C10BM20,240' + 'E1F1'.repeat(400)), factor: 1, frames: 600 },
    { name: 'twice the size', link: '#run=C12BM10%2C10R600D400&run=BF2P4%2C12', factor: 2 },
  ];
  const page = await openPage(browser, server.url + 'draw.html');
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
    const frames = gifFrames(gif);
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
    assert.equal(frames.length, want, `${c.name}: frames`);
    for (const [w, h] of frames) assert.deepEqual([w, h], [640 * c.factor, 480 * c.factor]);
    assert.equal(frames[frames.length - 1][2], 300, `${c.name}: the last frame held`);
    // The last frame is the finished picture, scaled.
    const last = path.join(work, 'last.png');
    execFileSync('convert', [gif, '-coalesce', '-delete', '0--2', '-define', 'png:color-type=2', last]);
    const finished = path.join(work, 'finished.png');
    runTool(linkArgs(c.link), finished);
    const scaled = path.join(work, 'finished-scaled.png');
    execFileSync('convert', [finished, '-scale', `${c.factor * 100}%`, '-define', 'png:color-type=2', scaled]);
    assert.equal(await pngDigest(page, last), await pngDigest(page, scaled), `${c.name}: the last frame`);
    t.diagnostic(`${c.name}: ${total} steps, ${frames.length} frames, ${readFileSync(gif).length} bytes`);
  }
  assert.deepEqual(page.problems, []);
  await page.context().close();
});
