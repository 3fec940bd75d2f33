// The playground's drafts: kept as one types, back on a visit without a link, a list of the
// recent ones to go back to, a link that wins over the draft without losing it, one button to
// clear them, and a storage that refuses said once with nothing typed lost.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { openPage } from './harness.mjs';
import { sharedSession } from './session.mjs';
import { settled } from './draw_support.mjs';

const session = sharedSession();

async function type(page, text) {
  const seen = await page.evaluate(() => window.karvellonDraw.requested);
  await page.evaluate((run) => {
    const box = document.getElementById('runs');
    box.value = run;
    box.dispatchEvent(new Event('input', { bubbles: true }));
  }, text);
  await settled(page, seen);
}

const kept = (page) => page.evaluate(() => JSON.parse(localStorage.getItem('karvellon-draw-drafts') || '[]'));

test('drafts are kept, come back without a link, lose nothing to a link, and clear at once', async () => {
  const first = await openPage(session.browser, session.server.url + 'draw.html');
  const context = first.context();
  await settled(first);
  await type(first, 'C4BM10,10R55');
  await first.waitForFunction(() => (localStorage.getItem('karvellon-draw-drafts') || '').includes('R55'));

  // A visit without a link goes on with it.
  const again = await context.newPage();
  await again.goto(session.server.url + 'draw.html');
  await settled(again);
  assert.equal(await again.evaluate(() => document.getElementById('runs').value), 'C4BM10,10R55');
  assert.match(await again.evaluate(() => window.location.hash), /^#run=C4BM10%2C10R55/);

  // A link wins, and the draft stays in the list.
  const linked = await context.newPage();
  await linked.goto(session.server.url + 'draw.html#run=C2BM50%2C50D40');
  await settled(linked);
  assert.equal(await linked.evaluate(() => document.getElementById('runs').value), 'C2BM50,50D40');
  await linked.waitForFunction(() => (localStorage.getItem('karvellon-draw-drafts') || '').includes('D40'));
  // Four more states: the list holds at least five, each named, timed and with a picture.
  for (const run of ['C1R10', 'C2R20', 'C3R30', 'C5R40']) {
    await linked.evaluate((hash) => { window.location.hash = hash; }, '#run=' + encodeURIComponent(run));
    await settled(linked);
    await linked.waitForFunction((r) => (localStorage.getItem('karvellon-draw-drafts') || '').includes(r), run);
  }
  const drafts = await kept(linked);
  assert.ok(drafts.length >= 5, `${drafts.length} drafts`);
  assert.ok(drafts.some((d) => d.fragment.includes('R55')), 'the first draft is still there');
  const items = await linked.evaluate(() => [...document.querySelectorAll('#draft-list li')].map((li) => ({
    name: li.querySelector('.name').textContent, when: li.querySelector('.when').textContent,
    picture: li.querySelector('img').src, href: li.querySelector('a').getAttribute('href') })));
  assert.ok(items.length >= 5);
  assert.equal(items[0].name, 'C5R40');
  for (const item of items) {
    assert.match(item.picture, /^data:image\/png;base64,/);
    assert.ok(item.when.trim().length > 0);
  }
  // Opening one of them brings its state back.
  await linked.evaluate(() => { document.getElementById('drafts').open = true; });
  await linked.click(`#draft-list a[href="${items.find((i) => i.href.includes('R55')).href}"]`);
  await settled(linked);
  assert.equal(await linked.evaluate(() => document.getElementById('runs').value), 'C4BM10,10R55');

  await linked.click('#clear-drafts');
  assert.equal(await linked.evaluate(() => document.querySelectorAll('#draft-list li').length), 0);
  assert.equal(await linked.evaluate(() => localStorage.getItem('karvellon-draw-drafts')), null);
  await context.close();
});

test('a storage that refuses is said once and loses nothing typed', async () => {
  const page = await openPage(session.browser, session.server.url + 'draw.html', {
    beforeLoad: () => {
      Storage.prototype.setItem = function () { throw new DOMException('full', 'QuotaExceededError'); };
    },
  });
  await settled(page);
  // The draft is kept (in the page only) a moment after a run is shown: wait for it each time.
  const keptAs = (name) => page.waitForFunction((n) => [...document.querySelectorAll('#draft-list li .name')]
    .some((item) => item.textContent === n), name);
  const message = () => page.evaluate(() => document.getElementById('message').textContent);
  const example = await page.evaluate(() => document.getElementById('runs').value.split('\n').find((r) => r.trim() !== ''));
  await keptAs(example.length > 40 ? example.slice(0, 40) + '…' : example);
  assert.match(await message(), /^Drafts are not kept: the browser's storage is full or refused \(QuotaExceededError\)/);
  for (const run of ['C4R10', 'C4R10D10']) {
    await type(page, run);
    await keptAs(run);
    assert.equal(await message(), 'Ran to the end.', 'said once only');
  }
  assert.equal(await page.evaluate(() => document.getElementById('runs').value), 'C4R10D10');
  await page.context().close();
});
