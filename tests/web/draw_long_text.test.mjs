// The runs editor at every size a link can bring: a few characters (the page's plain text field),
// 100 KB and a megabyte (the long-text editor, only the rows in sight in the page). The same
// keys, mouse and clipboard give the same text and the same run at each size.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { openPage } from './harness.mjs';
import { sharedSession } from './session.mjs';
import { settled } from './draw_support.mjs';

const session = sharedSession();

// Two runs: the pen moved to (10, 10) and `filler` characters of moves by nothing after it,
// then R5.
const fillerOf = (length) => 'R0'.repeat(length / 2);
const linkOf = (length) => '#run=BM10%2C10' + fillerOf(length) + '&run=R5';
const kSizes = [['a short text', 8], ['100 KB', 100 * 1024], ['1 MB', 1 << 20]];

// The page at `link`: a link of a megabyte is too long to navigate to, so it is opened after.
async function openAt(link) {
  const page = await openPage(session.browser, session.server.url + 'draw.html#run=R1');
  const seen = (await settled(page)).requested;
  await page.evaluate((hash) => { window.location.hash = hash; }, link);
  return [page, await settled(page, seen)];
}

const pen = (shown) => JSON.parse(shown.result).pen;
const runsText = (page) => page.evaluate(() => document.getElementById('runs').value);

// The place on the screen of the `length` characters from where `words` is found in the
// editor's coloured copy (what is in sight of it).
async function placeOf(page, words, length) {
  return page.evaluate(([find, count]) => {
    const copy = document.getElementById('runs').closest('.code-box').querySelector('.code-colours');
    const walker = document.createTreeWalker(copy, NodeFilter.SHOW_TEXT);
    const nodes = [];
    let all = '';
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      nodes.push([node, all.length]);
      all += node.data;
    }
    const at = all.lastIndexOf(find);
    if (at < 0) return null;
    const point = (offset) => {
      const [node, start] = nodes.filter(([, s]) => s <= offset).pop();
      return [node, offset - start];
    };
    const range = document.createRange();
    range.setStart(...point(at));
    range.setEnd(...point(at + count));
    const box = range.getBoundingClientRect();
    return { left: box.left, right: box.right, top: box.top, bottom: box.bottom };
  }, [words, length]);
}

// A key (or keys typed) that changes the text, and the run it gives.
async function change(page, shown, act) {
  await act();
  return settled(page, shown.requested);
}

for (const [name, length] of kSizes) {
  test(`${name}: typing, Shift selection, cut, paste, mouse selection, undo and redo give the text and the run`, async () => {
    let [page, shown] = await openAt(linkOf(length));
    const first = 'BM10,10' + fillerOf(length);
    assert.deepEqual(pen(shown), [15, 10]);
    const editor = page.getByRole('textbox', { name: /^Runs/ });
    assert.equal(await editor.count(), 1, 'one text field named Runs');
    await editor.focus();
    // Typing at the end of the long line, then taking it out and putting it after R5.
    await page.keyboard.press('Control+Home');
    await page.keyboard.press('End');
    shown = await change(page, shown, () => page.keyboard.type('D7'));
    assert.equal(await runsText(page), first + 'D7\nR5');
    assert.deepEqual(pen(shown), [15, 17]);
    if (length > 20000) {
      // The caret stands right after what was typed.
      const typed = await placeOf(page, 'D7', 2);
      const caret = await page.evaluate(() => document.querySelector('.code-caret').getBoundingClientRect().left);
      assert.ok(Math.abs(caret - typed.right) <= 1.5, `the caret at ${caret}, the 7 ends at ${typed.right}`);
    }
    await page.keyboard.press('Shift+ArrowLeft');
    await page.keyboard.press('Shift+ArrowLeft');
    shown = await change(page, shown, () => page.keyboard.press('Control+x'));
    assert.equal(await runsText(page), first + '\nR5');
    assert.deepEqual(pen(shown), [15, 10]);
    await page.keyboard.press('Control+End');
    shown = await change(page, shown, () => page.keyboard.press('Control+v'));
    assert.equal(await runsText(page), first + '\nR5D7');
    assert.deepEqual(pen(shown), [15, 17]);
    // A drag of the mouse over R5 selects it; what is typed takes its place.
    const r5 = await placeOf(page, 'R5D7', 2);
    const middle = (r5.top + r5.bottom) / 2;
    await page.mouse.move(r5.left + 1, middle);
    await page.mouse.down();
    await page.mouse.move((r5.left + r5.right) / 2, middle);
    await page.mouse.move(r5.right - 1, middle);
    await page.mouse.up();
    shown = await change(page, shown, () => page.keyboard.type('U'));
    assert.equal(await runsText(page), first + '\nUD7');
    assert.deepEqual(pen(shown), [10, 16]);
    // Undo takes back the typing, the paste and the cut, one at a time; redo puts them back.
    shown = await change(page, shown, () => page.keyboard.press('Control+z'));
    assert.equal(await runsText(page), first + '\nR5D7');
    shown = await change(page, shown, () => page.keyboard.press('Control+z'));
    assert.equal(await runsText(page), first + '\nR5');
    shown = await change(page, shown, () => page.keyboard.press('Control+z'));
    assert.equal(await runsText(page), first + 'D7\nR5');
    assert.deepEqual(pen(shown), [15, 17]);
    shown = await change(page, shown, () => page.keyboard.press('Control+Shift+z'));
    assert.equal(await runsText(page), first + '\nR5');
    shown = await change(page, shown, () => page.keyboard.press('Control+y'));
    assert.equal(await runsText(page), first + '\nR5D7');
    assert.deepEqual(pen(shown), [15, 17]);
    // Select all and Backspace leave nothing to run.
    await page.keyboard.press('Control+a');
    shown = await change(page, shown, () => page.keyboard.press('Backspace'));
    assert.equal(await runsText(page), '');
    assert.deepEqual(pen(shown), [320, 240]);
    // Of a long text, the page holds only what is in sight.
    const held = await page.evaluate(() => document.querySelectorAll('#editor *').length);
    assert.ok(held < 400, `${held} elements in the editor`);
    assert.deepEqual(page.problems, []);
    await page.context().close();
  });
}

test('1 MB: only the rows in sight are in the page, coloured; wheel, arrows and the failure\'s place follow', async () => {
  const [page, shown] = await openAt('#run=C4BM10%2C10' + 'R0'.repeat(1 << 19) + '&run=R5&run=Q');
  const inPage = () => page.evaluate(() => {
    const copy = document.querySelector('#runs').closest('.code-box').querySelector('.code-colours');
    return { elements: copy.querySelectorAll('*').length, characters: copy.textContent.length,
             start: copy.querySelector('.code-row').textContent.slice(0, 8),
             kinds: [...copy.querySelector('.code-row').children].slice(0, 4).map((s) => s.className),
             fault: [...copy.querySelectorAll('.mark-fault')].map((m) => m.textContent),
             numbers: document.querySelector('#runs').closest('.code-field').querySelector('.code-lines').textContent };
  });
  let seen = await inPage();
  assert.ok(seen.elements < 1500 && seen.characters < 5000, JSON.stringify(seen));
  assert.equal(seen.start, 'C4BM10,1');
  assert.deepEqual(seen.kinds, ['k-colour', 'k-number', 'k-prefix', 'k-move']);
  // The Q of the third run is no command: underlined where it is.
  assert.match(shown.message, /^Runs, line 3/);
  assert.deepEqual(seen.fault, ['Q']);
  // Under the message, the place in a run of a megabyte is shown with what is round it.
  const failing = await openAt('#run=BM10%2C10' + 'R0'.repeat(1 << 19) + 'Q' + 'R0'.repeat(100));
  assert.equal(await failing[0].evaluate(() => document.getElementById('pointer').textContent),
    '\u2026' + 'R0'.repeat(30) + 'Q' + 'R0'.repeat(29) + 'R\u2026\n' + ' '.repeat(61) + '^');
  await failing[0].context().close();
  assert.equal(seen.numbers, '1\n2\n3');
  // A wheel far to the right shows the columns there, still only those.
  const view = await page.locator('#runs').evaluate((b) => b.closest('.code-box').querySelector('.code-colours').getBoundingClientRect());
  await page.mouse.move(view.x + view.width / 2, view.y + view.height / 2);
  await page.mouse.wheel(400000, 0);
  await page.waitForFunction(() => document.querySelector('.code-colours').scrollLeft > 300000);
  seen = await inPage();
  assert.ok(seen.elements < 1500 && seen.characters < 5000, JSON.stringify(seen));
  assert.match(seen.start, /^(R0)+R?$|^0?(R0)+/);
  // A click there puts the caret where it was clicked.
  const target = await page.evaluate(() => {
    const row = document.querySelector('.code-row');
    const text = document.createTreeWalker(row, NodeFilter.SHOW_TEXT);
    let node = text.nextNode();
    let skipped = 0;
    const view = document.querySelector('.code-colours').getBoundingClientRect();
    for (; node; node = text.nextNode()) {
      const range = document.createRange();
      range.selectNodeContents(node);
      const box = range.getBoundingClientRect();
      if (box.left > view.left + view.width / 3 && ++skipped > 3) {
        return { x: box.left + 1, y: (box.top + box.bottom) / 2, left: box.left };
      }
    }
    return null;
  });
  await page.mouse.click(target.x, target.y);
  const caret = await page.evaluate(() => document.querySelector('.code-caret').getBoundingClientRect().left);
  assert.ok(Math.abs(caret - target.left) <= 1.5, `the caret at ${caret}, the click at ${target.left}`);
  // A click on the label gives the focus to the editor; the focus ring shows on the view, a
  // screen reader finds one multi-line text field.
  const editor = page.getByRole('textbox', { name: /^Runs/ });
  await page.locator('label[for="runs"]').click();
  assert.ok(await editor.evaluate((sink) => sink === document.activeElement));
  assert.equal(await editor.getAttribute('aria-multiline'), 'true');
  assert.ok(await page.evaluate(() => getComputedStyle(document.querySelector('.code-colours')).outlineStyle !== 'none'));
  // Down from the first line keeps to the column as far as the line allows.
  await page.keyboard.press('Control+Home');
  await page.keyboard.press('ArrowRight');
  await page.keyboard.press('ArrowRight');
  await page.keyboard.press('ArrowRight');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('Shift+ArrowUp');
  const selected = await page.evaluate(() => {
    const box = document.getElementById('runs');
    return [box.selectionStart, box.selectionEnd];
  });
  const second = (1 << 20) + 'C4BM10,10'.length + 1;
  assert.deepEqual(selected, [3, second + 2]);
  assert.deepEqual(page.problems, []);
  await page.context().close();
});

test('a short text that grows long by a paste goes on in the long-text editor, and undo takes the paste back', async () => {
  const page = await openPage(session.browser, session.server.url + 'draw.html#run=BM10%2C10&run=R5');
  let shown = await settled(page);
  await page.locator('#runs').click();
  await page.keyboard.press('Control+Home');
  await page.keyboard.press('End');
  const blanks = ' '.repeat(30000);
  shown = await change(page, shown, () => page.keyboard.insertText(blanks));
  assert.equal(await page.evaluate(() => document.activeElement.className), 'code-sink', 'the focus went with the text');
  shown = await change(page, shown, () => page.keyboard.type('D3'));
  assert.equal(await runsText(page), 'BM10,10' + blanks + 'D3\nR5');
  assert.deepEqual(pen(shown), [15, 13]);
  shown = await change(page, shown, () => page.keyboard.press('Control+z'));
  shown = await change(page, shown, () => page.keyboard.press('Control+z'));
  assert.equal(await runsText(page), 'BM10,10\nR5');
  assert.deepEqual(pen(shown), [15, 10]);
  // A new link of a short text brings the plain text field back.
  await page.evaluate(() => { window.location.hash = '#run=R9'; });
  shown = await settled(page, shown.requested);
  assert.equal(await page.locator('#runs').inputValue(), 'R9');
  assert.ok(await page.locator('#runs').isVisible());
  assert.deepEqual(page.problems, []);
  await page.context().close();
});

test('1 MB: an input method\'s composition and a phone\'s editing go into the text', async () => {
  let [page, shown] = await openAt(linkOf(1 << 20));
  const editor = page.getByRole('textbox', { name: /^Runs/ });
  await editor.focus();
  await page.keyboard.press('Control+End');
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Input.imeSetComposition', { text: 'd', selectionStart: 1, selectionEnd: 1 });
  await cdp.send('Input.imeSetComposition', { text: 'd4', selectionStart: 2, selectionEnd: 2 });
  // What is composed shows at the caret before it is in the text.
  const composing = await page.evaluate(() => {
    const shown = document.querySelector('.code-composed');
    return { text: shown.textContent, hidden: shown.hidden, runs: document.getElementById('runs').value.slice(-3) };
  });
  assert.deepEqual(composing, { text: 'd4', hidden: false, runs: '\nR5' });
  shown = await change(page, shown, () => cdp.send('Input.insertText', { text: 'd4' }));
  assert.equal((await runsText(page)).slice(-5), '\nR5d4');
  assert.ok(await page.evaluate(() => document.querySelector('.code-composed').hidden));
  assert.deepEqual(pen(shown), [15, 14]);
  // A phone's keyboard deletes through the field itself (no key event of its own).
  shown = await change(page, shown, () => editor.evaluate((sink) => {
    const end = sink.selectionEnd;
    sink.setRangeText('', end - 1, end, 'end');
    sink.dispatchEvent(new InputEvent('input', { inputType: 'deleteContentBackward', bubbles: true }));
  }));
  assert.equal((await runsText(page)).slice(-4), '\nR5d');
  assert.deepEqual(page.problems, []);
  await page.context().close();
});

test('1 MB: the address follows what was typed once typing pauses, and at once when the page is hidden', async () => {
  let [page, shown] = await openAt(linkOf(1 << 20));
  const editor = page.getByRole('textbox', { name: /^Runs/ });
  const endsWith = (tail) => page.evaluate((t) => window.location.hash.endsWith(t), tail);
  await editor.focus();
  await page.keyboard.press('Control+End');
  shown = await change(page, shown, () => page.keyboard.type('D1'));
  await page.waitForFunction(() => window.location.hash.endsWith('R5D1'), null, { timeout: 20000 });
  // A change, then the page hidden (on a quick machine before the pause is over): the address
  // has it at once.
  shown = await change(page, shown, () => page.keyboard.type('U2'));
  await page.evaluate(() => {
    Object.defineProperty(document, 'visibilityState', { value: 'hidden', configurable: true });
    document.dispatchEvent(new Event('visibilitychange'));
  });
  assert.equal(await endsWith('R5D1U2'), true);
  assert.deepEqual(page.problems, []);
  await page.context().close();
});
