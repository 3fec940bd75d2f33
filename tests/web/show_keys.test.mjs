// The show's keys in the page: keys the tour ignores, the key that ends it, and the break.
import assert from 'node:assert/strict';
import path from 'node:path';
import { before, test } from 'node:test';

import { capture, finish, openPage, trace, waitForEvent, waitForPicture } from './harness.mjs';
import { sharedSession } from './session.mjs';

const session = sharedSession('karvellon-web');
const { work } = session;
const closingShot = path.join(work, 'closing.png');
const breakShot = path.join(work, 'break.png');
// The console's two lines after a break, wherever the tour was: "*Break*" on row 9, the
// prompt on row 10.
const kBreakLines = [[0, 128, 56, 16], [0, 144, 248, 16]];

before(async () => {
  assert.equal(capture(['--key', 'step:2=a', '--shot', `closing=${closingShot}`]), 0);
  assert.equal(capture(['--key', 'step:3=Ctrl+Break', '--shot', `exit=${breakShot}`]), 0);
});

const isStep = (event, n) => event.event === 'step' && event.n >= n;

test('Page Up and a lone Shift leave the tour going; a letter ends it with status 0', async () => {
  const page = await openPage(session.browser, session.server.url + '?trace');
  const step = await waitForEvent(page, isStep, 2);
  await page.keyboard.press('PageUp');
  await page.keyboard.press('Shift');
  // Two more steps: the keys have been through the show's key check by then.
  await waitForEvent(page, isStep, step.n + 2);
  const during = await trace(page);
  assert.deepEqual(during.filter((event) => event.event === 'key' || event.name === 'closing'), []);

  await page.keyboard.press('a');
  const key = await waitForEvent(page, (event) => event.event === 'key');
  assert.equal(key.text, '61');
  await waitForEvent(page, (event) => event.event === 'stage' && event.name === 'closing');
  const exit = await waitForEvent(page, (event) => event.event === 'exit');
  assert.equal(exit.status, 0);
  // The last picture stays: the closing screen.
  await waitForPicture(page, closingShot, undefined, 'the closing screen');
  await page.waitForSelector('#again', { state: 'visible' });
  await finish(page);
});

test('keys given to the show do not also act on the page', async () => {
  const page = await openPage(session.browser, session.server.url + '?trace', {
    // Seen after the show's own handler: whether it kept the page from acting on the key.
    beforeLoad: () => {
      window.pageKeys = [];
      window.addEventListener('keydown', (event) => {
        window.pageKeys.push([event.key, event.defaultPrevented]);
      });
    },
  });
  await waitForEvent(page, isStep, 1);
  const keys = ['F1', 'Tab', 'ArrowDown', 'PageDown', 'Backspace', 'Space'];
  for (const key of keys) await page.keyboard.press(key);
  const seen = await page.evaluate(() => window.pageKeys);
  assert.deepEqual(seen, keys.map((key) => [key === 'Space' ? ' ' : key, true]));
  const where = await page.evaluate(() => [window.scrollX, window.scrollY,
    document.activeElement === document.body]);
  assert.deepEqual(where, [0, 0, true], 'the page neither scrolled nor moved the focus');
  await finish(page);
});

test('control + Pause shows *Break* and the prompt; a key then ends the show', async () => {
  const page = await openPage(session.browser, session.server.url + '?trace');
  await waitForEvent(page, isStep, 1);
  await page.keyboard.press('Control+Pause');
  await waitForEvent(page, (event) => event.event === 'stage' && event.name === 'end');
  await waitForPicture(page, breakShot, kBreakLines, '*Break* and the prompt');
  // Keys typed before the prompt's short delay is over are dropped, as on the machine.
  await page.waitForSelector('body[data-state="key-wanted"]');
  assert.ok(!(await trace(page)).some((event) => event.event === 'exit'), 'waits for a key');
  await page.keyboard.press('x');
  const exit = await waitForEvent(page, (event) => event.event === 'exit');
  assert.equal(exit.status, 0);
  await page.waitForSelector('#again', { state: 'visible' });
  await finish(page);
});

test('?loop: a key ends the tour, the closing screen, then the show from a fresh board', async () => {
  const page = await openPage(session.browser, session.server.url + '?trace&loop', {
    // Every state the body takes, from the start.
    beforeLoad: () => {
      window.states = [];
      new MutationObserver(() => window.states.push(document.body.dataset.state))
        .observe(document, { subtree: true, attributes: true, attributeFilter: ['data-state'] });
    },
  });
  await waitForEvent(page, isStep, 1);
  await page.keyboard.press('a');
  await waitForEvent(page, (event) => event.event === 'stage' && event.name === 'closing');
  await waitForPicture(page, closingShot, undefined, 'the closing screen');
  const exit = await waitForEvent(page, (event) => event.event === 'exit');
  assert.equal(exit.status, 0);
  // The show again from its start: the events after the exit begin as the first run's did.
  const again = await page.waitForFunction(() => {
    const trace = window.karvellonTrace;
    const exitAt = trace.findIndex((event) => event.event === 'exit');
    const after = trace.slice(exitAt + 1);
    return after.some((event) => event.event === 'step') && after;
  }, null, { timeout: 120_000, polling: 50 });
  const stages = (await again.jsonValue()).filter((event) => event.event === 'stage').map((event) => event.name);
  assert.deepEqual(stages.slice(0, 5), ['start', 'frame', 'ring', 'captions', 'tour']);
  assert.equal(await page.evaluate(() => document.body.dataset.state), 'running');
  const states = await page.evaluate(() => window.states);
  assert.ok(states.includes('running') && !states.includes('ended'), `states: ${states.join(', ')}`);
  assert.ok(await page.locator('#again').isHidden(), 'no "Play again" while looping');
  await finish(page);
});
