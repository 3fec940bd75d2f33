// Lighthouse's figures that do not depend on the machine's speed, on both pages with both
// presets: accessibility, best practices and SEO at 100, and no layout shift at all (each
// page keeps the room of its picture and its controls from the start, and the playground shows
// what its script builds only once it is built). Performance is printed, not held: it measures
// this machine as much as the pages. On a processor four times slower, both pages still shift
// nothing while they load, on a phone and at the widths where the playground has two columns.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { audit, describe } from './audit.mjs';
import { launch, serve } from './harness.mjs';

test('Lighthouse: full marks where the machine does not count, no layout shift', async (t) => {
  const rows = await audit();
  for (const row of rows) t.diagnostic(describe(row));
  for (const row of rows) {
    const what = `${row.page} (${row.preset})`;
    assert.deepEqual(row.failing, [], `${what}: audits short of full marks`);
    for (const id of ['accessibility', 'best-practices', 'seo']) assert.equal(row[id], 100, `${what}: ${id}`);
    assert.equal(row.cls, 0, `${what}: layout shift ${row.cls}`);
  }
});

// The layout shifts a page makes, with what moved, from its start until its first picture has
// been shown and a little after, with the processor slowed `rate` times, in a browser context
// of `screen` (viewport, deviceScaleFactor, isMobile, hasTouch).
async function shiftsWhileLoading(browser, url, rate, screen) {
  const context = await browser.newContext(screen);
  const page = await context.newPage();
  const cdp = await context.newCDPSession(page);
  await cdp.send('Emulation.setCPUThrottlingRate', { rate });
  await page.addInitScript(() => {
    window.shifts = [];
    new PerformanceObserver((list) => {
      for (const entry of list.getEntries()) {
        const moved = entry.sources.map((source) => source.node ? source.node.id || source.node.tagName : '?');
        window.shifts.push(`${entry.value.toFixed(4)} at ${Math.round(entry.startTime)} ms: ${moved.join(', ')}`);
      }
    }).observe({ type: 'layout-shift', buffered: true });
  });
  await page.goto(url);
  await page.waitForFunction(() => {
    const draw = window.karvellonDraw;
    return draw ? draw.shown > 0 : document.body.dataset.state && document.body.dataset.state !== 'loading';
  }, null, { timeout: 120000 });
  await page.waitForTimeout(1000);
  const shifts = await page.evaluate(() => window.shifts);
  await context.close();
  return shifts;
}

const kPhone = { viewport: { width: 412, height: 823 }, deviceScaleFactor: 1.75, isMobile: true, hasTouch: true };
// Where the playground's editor has the report under it: what the editor's script builds (its
// line numbers, the gallery's entries) would push the report down.
const kTwoColumns = [
  { viewport: { width: 820, height: 1180 }, deviceScaleFactor: 2, isMobile: true, hasTouch: true },
  { viewport: { width: 1100, height: 900 } },
];

test('no layout shift while the pages load with a processor four times slower', async () => {
  const server = await serve(undefined, { gzip: true, cache: true });
  const browser = await launch();
  try {
    const cases = [['draw.html', kPhone], ['index.html', kPhone],
      ...kTwoColumns.map((screen) => ['draw.html', screen])];
    for (const [name, screen] of cases) {
      const where = `${name} at ${screen.viewport.width} x ${screen.viewport.height}`;
      assert.deepEqual(await shiftsWhileLoading(browser, server.url + name, 4, screen), [], `${where}: layout shifts`);
    }
  } finally {
    await browser.close();
    await server.close();
  }
});
