// The picture on the page: whole, sharp blocks of device pixels at any pixel ratio, and the
// page running straight from disk.
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { test } from 'node:test';

import { fileUrl, finish, kPatience, openPage, poll, stillPicture, waitForEvent } from './harness.mjs';
import { sharedSession } from './session.mjs';

const session = sharedSession();

// Whether the screenshot `png` of the canvas shows each picture pixel as a `scale` x `scale`
// block of its colour; the first pixel that is not, when one is not.
async function blocksMatch(page, png, scale) {
  return page.evaluate(async ([data, s]) => {
    const tools = window.karvellonPictures;
    const shot = await tools.bitmapOf(data);
    if (shot.width !== 640 * s || shot.height !== 480 * s) {
      return `screenshot ${shot.width} x ${shot.height}, not ${640 * s} x ${480 * s}`;
    }
    const picture = tools.rgba(document.getElementById('screen'));
    const pixels = tools.rgba(shot);
    const width = 640 * s;
    for (let y = 0; y < 480 * s; ++y) {
      for (let x = 0; x < width; ++x) {
        const from = ((y / s | 0) * 640 + (x / s | 0)) * 4;
        const at = (y * width + x) * 4;
        for (let c = 0; c < 3; ++c) {
          if (pixels[at + c] !== picture[from + c]) return `device pixel ${x}, ${y} differs`;
        }
      }
    }
    return 'ok';
  }, [png.toString('base64'), scale]);
}

for (const ratio of [1, 2]) {
  test(`at a device pixel ratio of ${ratio} the picture is whole, sharp blocks`, async () => {
    // 1400 x 1040 CSS pixels leave room for twice the picture in CSS pixels below the controls.
    const page = await openPage(session.browser, session.server.url + '?trace', {
      viewport: { width: 1400, height: 1040 },
      deviceScaleFactor: ratio,
    });
    await stillPicture(page);
    const box = await page.evaluate(() => {
      const r = document.getElementById('screen').getBoundingClientRect();
      return { x: r.x, y: r.y, width: r.width, height: r.height, ratio: devicePixelRatio };
    });
    const scale = 2 * ratio;
    assert.deepEqual([box.width * ratio, box.height * ratio], [640 * scale, 480 * scale]);
    assert.ok(Number.isInteger(box.x * ratio) && Number.isInteger(box.y * ratio),
      `the canvas starts on a device pixel (${box.x}, ${box.y})`);
    const png = await page.screenshot({ clip: box, scale: 'device' });
    assert.equal(await blocksMatch(page, png, scale), 'ok');
    await finish(page);
  });
}

test('?scale=N fixes the scale; the page re-fits when resized', async () => {
  const fixed = await openPage(session.browser, session.server.url + '?scale=1');
  const width = await fixed.evaluate(() => document.getElementById('screen').getBoundingClientRect().width);
  assert.equal(width, 640);
  await finish(fixed);

  // The width shown, the canvas's transform included (a whole multiple is shown by scaling it).
  const page = await openPage(session.browser, session.server.url, { viewport: { width: 1400, height: 1040 } });
  const widthNow = () => page.evaluate(() => document.getElementById('screen').getBoundingClientRect().width);
  assert.equal(await widthNow(), 1280);
  await page.setViewportSize({ width: 2000, height: 1500 });
  await poll(page, () => document.getElementById('screen').getBoundingClientRect().width === 1920, undefined,
    'the canvas re-fitted at scale 3');
  await finish(page);
});

test('opened from a file:// URL the page runs the show', async () => {
  const page = await openPage(session.browser, fileUrl('index.html') + '?trace');
  await waitForEvent(page, (event) => event.event === 'step');
  await finish(page);
});

test('"Save picture" downloads the screen as a PNG', async () => {
  const page = await openPage(session.browser, session.server.url + '?trace');
  await stillPicture(page);
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#save')]);
  assert.match(download.suggestedFilename(), /^karvellon-\d{8}-\d{6}\.png$/);
  const png = await readFile(await download.path());
  const same = await page.evaluate(async (data) => {
    const tools = window.karvellonPictures;
    return (await tools.decode(data)) === (await tools.digest(document.getElementById('screen')));
  }, png.toString('base64'));
  assert.ok(same, 'the PNG holds the picture on the canvas');
  await finish(page);
});

test('Alt+Enter and a double-click toggle full screen', async () => {
  const page = await openPage(session.browser, session.server.url + '?trace');
  await waitForEvent(page, (event) => event.event === 'stage' && event.name === 'tour');
  const full = () => page.evaluate(() => document.fullscreenElement?.id || '');
  await page.keyboard.press('Alt+Enter');
  await page.waitForFunction(() => document.fullscreenElement?.id === 'stage');
  await page.keyboard.press('Alt+Enter');
  await page.waitForFunction(() => !document.fullscreenElement);
  await page.dblclick('#screen');
  await page.waitForFunction(() => document.fullscreenElement?.id === 'stage');
  assert.equal(await full(), 'stage');
  const keys = await page.evaluate(() => window.karvellonTrace.filter((e) => e.event === 'key'));
  assert.deepEqual(keys, [], 'the show got none of these keys');
  await finish(page);
});

// Every picture the page puts on its canvas: the rows it covers.
function watchPuts() {
  window.puts = [];
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function (image, x, y) {
    window.puts.push({ y, rows: image.height });
    return put.apply(this, arguments);
  };
}

// Waits until the page has shown `count` more display frames.
async function frames(page, count) {
  await page.evaluate((n) => new Promise((resolve) => {
    const next = (left) => (left === 0 ? resolve() : requestAnimationFrame(() => next(left - 1)));
    next(n);
  }), count);
}

test('only changed rows are redrawn, and nothing while nothing changes', async () => {
  const page = await openPage(session.browser, session.server.url + '?trace', { beforeLoad: watchPuts });
  await waitForEvent(page, (event) => event.event === 'stage' && event.name === 'tour');
  await page.evaluate(() => { window.puts = []; });
  await waitForEvent(page, (event, n) => event.event === 'step' && event.n >= n, 3);
  // The show runs a little ahead of what is shown: on a loaded machine the steps can be traced
  // before their pictures are put. Wait for those.
  await page.waitForFunction(() => window.puts.length > 0, null, { timeout: kPatience });
  const touring = await page.evaluate(() => window.puts);
  assert.ok(touring.length > 0, 'the tour was drawn');
  assert.ok(touring.every((put) => put.rows < 480), 'a tour step redraws part of the picture');
  await page.keyboard.press('Control+Pause');
  await page.waitForSelector('body[data-state="key-wanted"]');
  await page.evaluate(() => { window.puts = []; });
  await frames(page, 30);
  assert.deepEqual(await page.evaluate(() => window.puts), [], 'no redraw of a still picture');
  await finish(page);
});
