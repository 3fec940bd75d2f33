// The playground's editors: the macro text coloured by kind, line numbers, a failure's place
// underlined in the text itself, and underneath still a plain text field.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { openPage } from './harness.mjs';
import { sharedSession } from './session.mjs';
import { settled } from './draw_support.mjs';

const session = sharedSession();

// For each character of each line of a box's coloured copy, a letter for its kind: m move,
// p prefix, c colour or scale, t turn, f paint, x call, n number, k name, o other, . plain.
async function kinds(page, id) {
  return page.evaluate((box) => {
    const letters = { move: 'm', prefix: 'p', colour: 'c', turn: 't', paint: 'f', call: 'x', number: 'n', name: 'k', other: 'o' };
    const copy = document.getElementById(box).parentElement.querySelector('.code-colours');
    let out = '';
    for (const node of copy.childNodes) {
      const text = node.textContent;
      const kind = node.nodeType === 1 ? (node.className.match(/k-(\w+)/) || [])[1] : null;
      for (const c of text) out += c === '\n' ? '\n' : (kind ? letters[kind] : '.');
    }
    return out.replace(/.$/, '').split('\n');  // the blank that keeps a last empty line
  }, id);
}

const kLines = [
  // what is typed, and the kind of each character
  ['C14BM100,100', 'cnnpmnnn.nnn'],
  ['ta-45r20;nu5', 'ttnnnmnn.pmn'],
  ['A1S8P4,15X{BOX}', 'tncnfn.nnxxxxxx'],
  ['U=Q;BQ', 'mxo.po'],
  ['M+20,-10 e5', 'mnnn.nnn.mn'],
];

test('the runs are coloured by kind, the strings\' names apart, each line numbered', async () => {
  const runs = kLines.map(([line]) => line);
  const page = await openPage(session.browser, session.server.url + 'draw.html#' +
    runs.map((r) => 'run=' + encodeURIComponent(r)).join('&') + '&string=BOX%3DR9D9');
  await settled(page);
  assert.deepEqual(await kinds(page, 'runs'), kLines.map(([, want]) => want));
  assert.deepEqual(await kinds(page, 'strings'), ['kkkkmnmn']);
  const gutter = await page.evaluate(() => document.getElementById('runs').closest('.code-field').querySelector('.code-lines').textContent);
  assert.equal(gutter, '1\n2\n3\n4\n5\n');
  // A line typed gets its number and its colours at once.
  await page.locator('#runs').click();
  await page.keyboard.press('Control+End');
  await page.keyboard.type('\nP1,2');
  assert.deepEqual((await kinds(page, 'runs')).slice(-1), ['fn.n']);
  assert.match(await page.evaluate(() => document.querySelector('.code-lines').textContent), /\n6\n$/);
  assert.deepEqual(page.problems, []);
  await page.context().close();
});

test('a failure\'s place is underlined where it is, and only while it fails', async () => {
  const page = await openPage(session.browser, session.server.url + 'draw.html#run=R5&run=BM1%2C1X%7BBOX%7D&run=R100&string=BOX%3DR2D3C');
  let shown = await settled(page);
  const marks = () => page.evaluate(() => [...document.querySelectorAll('.mark-fault')].map((m) => {
    const copy = m.parentElement;
    const before = [...copy.childNodes].slice(0, [...copy.childNodes].indexOf(m)).map((n) => n.textContent).join('');
    const lines = before.split('\n');
    return [copy.nextElementSibling.id, lines.length - 1, lines[lines.length - 1].length, m.textContent];
  }));
  // The call in the second run, and the C with no number in the string it calls.
  assert.deepEqual(await marks(), [['runs', 1, 5, 'X'], ['strings', 0, 8, 'C']]);
  await page.locator('#strings').click();
  await page.keyboard.press('End');
  await page.keyboard.type('1');
  shown = await settled(page, shown.requested);
  assert.equal(shown.message, 'Ran to the end.');
  assert.deepEqual(await marks(), []);
  assert.deepEqual(page.problems, []);
  await page.context().close();
});

test('underneath it is a plain text field: its label, undo, paste, and nothing else read out', async () => {
  const page = await openPage(session.browser, session.server.url + 'draw.html#run=R10');
  let shown = await settled(page);
  const box = page.getByRole('textbox', { name: /^Runs/ });
  assert.equal(await box.evaluate((b) => b.id), 'runs');
  await box.click();
  await page.keyboard.press('End');
  await page.keyboard.type('D');
  shown = await settled(page, shown.requested);
  // A paste is an input like any other: coloured, run, in the link.
  await page.keyboard.insertText('10L5');
  shown = await settled(page, shown.requested);
  assert.equal(shown.hash, '#run=R10D10L5');
  assert.deepEqual(await kinds(page, 'runs'), ['mnnmnnmn']);
  // Undo takes back the paste, then the key, as in any text field, and the page follows.
  await page.keyboard.press('Control+z');
  shown = await settled(page, shown.requested);
  assert.equal(await box.inputValue(), 'R10D');
  await page.keyboard.press('Control+z');
  shown = await settled(page, shown.requested);
  assert.equal(await box.inputValue(), 'R10');
  assert.equal(shown.hash, '#run=R10');
  assert.deepEqual(await kinds(page, 'runs'), ['mnn']);
  // The coloured copy and the numbers are hidden from screen readers.
  const hidden = await page.evaluate(() => [...document.querySelectorAll('.code-colours, .code-lines')]
    .every((e) => e.getAttribute('aria-hidden') === 'true'));
  assert.ok(hidden);
  const tree = await page.locator('#editor').ariaSnapshot();
  assert.doesNotMatch(tree, /text: "?1\b/, 'no line numbers read out');
  assert.deepEqual(page.problems, []);
  await page.context().close();
});
