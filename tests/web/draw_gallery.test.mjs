// The playground's gallery: every entry is a link that opens and runs to its end as
// karvellon-draw runs it, and the show's own art is the show's pixels where the show drew it.
import assert from 'node:assert/strict';
import path from 'node:path';
import { test } from 'node:test';

import { capture, openPage, pngBase64 } from './harness.mjs';
import { sharedSession } from './session.mjs';
import { canvasDigest, linkArgs, pngDigest, runTool, settled } from './draw_support.mjs';

const session = sharedSession('karvellon-draw-gallery');
const { work } = session;

async function galleryOf(page) {
  await page.waitForFunction(() => window.karvellonDraw && window.karvellonDraw.gallery, null,
    { timeout: 120_000 });
  return page.evaluate(() => window.karvellonGallery);
}

test('every gallery entry opens from its picture and runs as karvellon-draw runs it', async (t) => {
  const page = await openPage(session.browser, session.server.url + 'draw.html');
  let seen = (await settled(page)).requested;
  const gallery = await galleryOf(page);
  assert.ok(gallery.length >= 8, `${gallery.length} entries`);
  const names = gallery.map((e) => e.name);
  for (const wanted of ['The title word', 'The marker', 'Station 2', 'The captions', 'The closing lines']) {
    assert.ok(names.includes(wanted), `the gallery holds ${wanted}`);
  }
  // Each small picture was drawn, and from a run that ended well.
  const reports = await page.evaluate(() => window.karvellonDraw.gallery.map((r) => r.end));
  assert.deepEqual(reports, gallery.map(() => 'ran'));
  for (const [i, entry] of gallery.entries()) {
    await page.locator('#gallery-entries a').nth(i).click();
    const shown = await settled(page, seen);
    seen = shown.requested;
    assert.equal(shown.hash, entry.link, `${entry.name}: its link`);
    assert.equal(shown.message, 'Ran to the end.', entry.name);
    const png = path.join(work, `entry-${i}.png`);
    const tool = runTool(linkArgs(entry.link), png);
    assert.equal(tool.status, 0, `${entry.name}: ${tool.line}`);
    assert.equal(shown.result, tool.line, entry.name);
    assert.equal(await canvasDigest(page), await pngDigest(page, png), `${entry.name}: the picture`);
    t.diagnostic(`${entry.name}: ${entry.link.length} characters of link`);
  }
  assert.deepEqual(page.problems, []);
  await page.context().close();
});

test('the show\'s art in the gallery is the recorder\'s pictures of the show where it drew it', async (t) => {
  const shots = { board: 'board.png', 'marker:1': 'marker.png', closing: 'closing.png' };
  const status = capture(Object.entries(shots).flatMap(([when, file]) => ['--shot', `${when}=${path.join(work, file)}`]));
  assert.equal(status, 0);
  const page = await openPage(session.browser, session.server.url + 'draw.html');
  let seen = (await settled(page)).requested;
  const gallery = await galleryOf(page);
  const title = gallery.find((e) => e.name === 'The title word');
  assert.ok(title.same.some((s) => s.shot === 'board'), 'the title word is compared with the board');
  for (const entry of gallery.filter((e) => e.show)) {
    assert.ok(entry.same && entry.same.length > 0, `${entry.name} says where it is the show`);
    await page.evaluate((hash) => { window.location.hash = hash; }, entry.link);
    seen = (await settled(page, seen)).requested;
    for (const { shot, area } of entry.same) {
      const want = await page.evaluate(([png, a]) => window.karvellonPictures.decode(png, [a]),
        [pngBase64(path.join(work, shots[shot])), area]);
      const got = await page.evaluate((a) => window.karvellonPictures.digest(document.getElementById('screen'), [a]), area);
      assert.equal(got, want, `${entry.name}: the ${shot} shot at ${area}`);
      t.diagnostic(`${entry.name}: as the ${shot} shot in ${area.join(' ')}`);
    }
  }
  // The title word's area is the word with its mark, not an empty corner.
  const word = title.same[title.same.length - 1].area;
  assert.ok(word[2] > 200 && word[3] > 40, `the word's area ${word}`);
  assert.deepEqual(page.problems, []);
  await page.context().close();
});
