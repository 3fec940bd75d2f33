// Lighthouse's figures that do not depend on the machine's speed, on both pages with both
// presets: accessibility, best practices and SEO at 100, layout shift at most 0.01, and none
// at all on the show's page (its picture's and its controls' room is kept from the start).
// Performance is printed, not held: it measures this machine as much as the pages. On a processor
// four times slower, both pages on a phone still shift nothing while they load.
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
    assert.ok(row.cls <= 0.01, `${what}: layout shift ${row.cls}`);
    if (row.page === 'index.html') assert.equal(row.cls, 0, `${what}: layout shift ${row.cls}`);
  }
});

// The layout shifts a page makes, with what moved, from its start until its first picture has
// been shown and a little after, on a phone with the processor slowed `rate` times.
async function shiftsWhileLoading(browser, url, rate) {
  const context = await browser.newContext({ viewport: { width: 412, height: 823 }, deviceScaleFactor: 1.75,
    isMobile: true, hasTouch: true });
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

test('no layout shift while the pages load on a phone with a processor four times slower', async () => {
  const server = await serve(undefined, { gzip: true, cache: true });
  const browser = await launch();
  try {
    for (const name of ['draw.html', 'index.html']) {
      assert.deepEqual(await shiftsWhileLoading(browser, server.url + name, 4), [], `${name}: layout shifts`);
    }
  } finally {
    await browser.close();
    await server.close();
  }
});
