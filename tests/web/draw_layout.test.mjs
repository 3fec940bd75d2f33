// The playground on screens of every size: the picture in sight while one types, nothing
// scrolling sideways, the reference folded away on narrow screens, touch targets of 44 px.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { kPatience, newContext } from './harness.mjs';
import { sharedSession } from './session.mjs';

const session = sharedSession();

// A phone's height with its keyboard up is what is left of its screen above the keyboard.
const kScreens = [
  { name: 'phone', width: 390, height: 844, ratio: 3, touch: true },
  { name: 'phone with its keyboard up', width: 390, height: 460, ratio: 3, touch: true },
  { name: 'small phone', width: 320, height: 568, ratio: 2, touch: true },
  { name: 'phone on its side', width: 844, height: 390, ratio: 3, touch: true },
  { name: 'tablet', width: 820, height: 1180, ratio: 2, touch: true },
  { name: 'small laptop', width: 1024, height: 600, ratio: 1, touch: false },
  { name: 'at the fold', width: 1100, height: 700, ratio: 1, touch: false },
  { name: 'laptop', width: 1366, height: 768, ratio: 1, touch: false },
];

// A long request, so that the command line and the JSON line are wider than a phone.
const kLong = '#' + ['C1BM100,100R20D20L20U20', 'BM300,200X{BOX}', 'C14BM10,10R600D400L600U400',
  'TA30R100', 'BM200,300', 'P4,14'].map((run) => 'run=' + encodeURIComponent(run)).join('&') +
  '&string=' + encodeURIComponent('BOX=R20D20L20U20NE5NF5NG5NH5');

async function open(screen, fragment = kLong) {
  const context = await newContext(session.browser, {
    viewport: { width: screen.width, height: screen.height },
    deviceScaleFactor: screen.ratio,
    isMobile: screen.touch,
    hasTouch: screen.touch,
  });
  const page = await context.newPage();
  page.problems = [];
  page.on('pageerror', (error) => page.problems.push(error.message));
  await page.goto(session.server.url + 'draw.html' + fragment);
  await page.waitForFunction(() => {
    const api = window.karvellonDraw;
    return api && api.shown === api.requested && api.requested > 0 && !api.running;
  }, null, { timeout: kPatience, polling: 20 });
  return page;
}

// The share of the picture's area inside the viewport, and whether the box `id` has at least
// one line of its text in sight below anything pinned over it.
function sight(id) {
  const visible = (r) => {
    const w = Math.max(0, Math.min(r.right, innerWidth) - Math.max(r.left, 0));
    const h = Math.max(0, Math.min(r.bottom, innerHeight) - Math.max(r.top, 0));
    return (w * h) / (r.width * r.height);
  };
  const picture = document.getElementById('screen').getBoundingClientRect();
  const box = document.getElementById(id).getBoundingClientRect();
  const view = document.getElementById('view').getBoundingClientRect();
  // Over the box when the pinned view's columns overlap it.
  const covers = view.left < box.right && box.left < view.right;
  const top = Math.max(box.top, covers ? view.bottom : 0, 0);
  return { picture: visible(picture), boxLine: Math.min(box.bottom, innerHeight) - top,
    viewHeight: view.height };
}

// What is cramped in the words of the page: a heading whose hint runs into its words with no
// space between, a field's example wider than the field, an introduction whose lines are not
// evenly spaced.
function wordFaults() {
  const faults = [];
  const rects = (node) => {
    const range = document.createRange();
    range.selectNodeContents(node);
    return [...range.getClientRects()].filter((r) => r.width > 0);
  };
  for (const summary of document.querySelectorAll('summary')) {
    const hint = summary.querySelector('.hint');
    const words = [...summary.childNodes].find((node) => node.nodeType === Node.TEXT_NODE && node.textContent.trim());
    if (!hint || !words) continue;
    // The box of its last letter, without the space after it.
    const text = words.textContent;
    const end = text.trimEnd().length;
    const letter = document.createRange();
    letter.setStart(words, end - 1);
    letter.setEnd(words, end);
    const last = letter.getBoundingClientRect();
    const first = hint.getClientRects()[0];
    const sameLine = first.top < last.bottom && last.top < first.bottom;
    if (sameLine && first.left - last.right < 2) {
      faults.push(`"${words.textContent.trim()}" runs into its hint: ${(first.left - last.right).toFixed(1)} px apart`);
    }
  }
  const measure = document.createElement('canvas').getContext('2d');
  for (const field of document.querySelectorAll('input[placeholder]')) {
    const style = getComputedStyle(field);
    measure.font = style.font;
    const room = field.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
    const width = measure.measureText(field.placeholder).width;
    if (width > room + 0.5) faults.push(`#${field.id}'s example "${field.placeholder}" is ${width.toFixed(1)} px in ${room} px`);
  }
  // The tops of the introduction's lines, taken from its words in its own font.
  const intro = document.querySelector('header p');
  const tops = [];
  const walker = document.createTreeWalker(intro, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    if (node.parentElement !== intro) continue;
    for (const r of rects(node)) {
      if (!tops.some((top) => Math.abs(top - r.top) < 2)) tops.push(r.top);
    }
  }
  tops.sort((a, b) => a - b);
  const gaps = tops.slice(1).map((top, i) => top - tops[i]);
  if (gaps.length > 1 && Math.max(...gaps) - Math.min(...gaps) > 1) {
    faults.push(`the introduction's lines are ${gaps.map((gap) => gap.toFixed(1)).join(', ')} px apart`);
  }
  return faults;
}

for (const screen of kScreens) {
  test(`playground, ${screen.name} (${screen.width} x ${screen.height})`, async (t) => {
    const page = await open(screen);
    const narrow = screen.width <= 1100;

    // Nothing wider than the screen, also with the reference opened.
    const sideways = () => page.evaluate(() =>
      Math.max(0, document.documentElement.scrollWidth - document.documentElement.clientWidth));
    assert.equal(await sideways(), 0, 'no sideways scroll');
    assert.deepEqual(await page.evaluate(wordFaults), [], 'cramped words');
    assert.equal(await page.evaluate(() => document.getElementById('reference').open), !narrow,
      'the reference is open only beside the editor');

    // Typing at the end of each box: the picture stays at least half in sight (whole where
    // it is pinned), and so does the line typed in.
    for (const id of ['runs', 'strings']) {
      await page.locator('#' + id).focus();
      await page.keyboard.press('Control+End');
      const before = await page.evaluate(() => window.karvellonDraw.requested);
      await page.keyboard.type(id === 'runs' ? '\nR9' : '\nE=U1');
      await page.waitForFunction((seen) => window.karvellonDraw.shown > seen, before,
        { timeout: kPatience });
      const seen = await page.evaluate(sight, id);
      t.diagnostic(`typing in ${id}: ${(seen.picture * 100).toFixed(1)} % of the picture in sight`);
      assert.ok(seen.picture >= (narrow ? 0.99 : 0.5), `${id}: ${seen.picture} of the picture in sight`);
      assert.ok(seen.boxLine >= 16, `${id}: the box typed in is in sight (${seen.boxLine} px)`);
      if (narrow) {
        assert.ok(seen.viewHeight <= screen.height,
          `${id}: what is pinned with the picture is ${seen.viewHeight} px tall, more than the screen`);
      }
    }

    // The command line wraps between its arguments, never inside one that fits.
    const broken = await page.evaluate(() => {
      const box = document.getElementById('command');
      return [...box.querySelectorAll('span')]
        .filter((span) => span.getClientRects().length > 1 && span.offsetWidth < box.clientWidth)
        .map((span) => span.textContent);
    });
    assert.deepEqual(broken, [], 'arguments broken across lines');

    await page.evaluate(() => { document.getElementById('reference').open = true; });
    await page.waitForFunction(() => window.karvellonDraw.chart, null, { timeout: kPatience });
    assert.equal(await sideways(), 0, 'no sideways scroll with the reference open');

    if (screen.touch) {
      const small = await page.evaluate(() => {
        const targets = document.querySelectorAll('button, a, summary, input, textarea, legend label');
        return [...targets].filter((element) => {
          const r = element.getBoundingClientRect();
          return r.width > 0 && (r.width < 44 || r.height < 44) &&
            !(element.type === 'checkbox' && element.closest('label'));
        }).map((element) => `${element.tagName} ${element.id || element.textContent.trim().slice(0, 20)}`);
      });
      assert.deepEqual(small, [], 'touch targets under 44 x 44 px');
    }
    assert.deepEqual(page.problems, []);
    await page.context().close();
  });
}
