// The show's page on a phone: at every phone width and in every state of the page (loading,
// running, key-wanted, ended) each control's words fit inside it, nothing is cut, off screen or
// scrolls sideways, and every control is a 44 px touch target; and the first tap on the
// picture is for sound, the next one the show's key.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { finish, openPage, poll, trace, waitForEvent } from './harness.mjs';
import { sharedSession } from './session.mjs';

const session = sharedSession();

const kWidths = [320, 360, 390, 412];
const kPhone = { height: 780, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
const kHint = 'Tap for sound, tap again to end the tour';

function phone(width, extra = {}) {
  return { viewport: { width, height: kPhone.height }, deviceScaleFactor: kPhone.deviceScaleFactor,
    isMobile: kPhone.isMobile, hasTouch: kPhone.hasTouch, ...extra };
}

// Every control in sight and the page itself: what overflows, what is cut, what is too small.
function controlFaults() {
  const faults = [];
  const root = document.documentElement;
  if (root.scrollWidth > root.clientWidth) faults.push(`the page scrolls sideways: ${root.scrollWidth} > ${root.clientWidth}`);
  if (root.scrollHeight > root.clientHeight) faults.push(`the page scrolls: ${root.scrollHeight} > ${root.clientHeight}`);
  const bar = document.getElementById('controls');
  if (bar.scrollWidth > bar.clientWidth) faults.push(`the row of controls overflows: ${bar.scrollWidth} > ${bar.clientWidth}`);
  const shown = [...bar.children].filter((e) => e.offsetWidth > 0);
  const rows = new Set();
  for (const control of shown) {
    const name = control.textContent.trim();
    const box = control.getBoundingClientRect();
    rows.add(Math.round(box.top + box.height / 2));
    if (control.scrollWidth > control.clientWidth) faults.push(`"${name}" is cut: ${control.scrollWidth} > ${control.clientWidth} px wide`);
    if (control.scrollHeight > control.clientHeight) faults.push(`"${name}" is cut: ${control.scrollHeight} > ${control.clientHeight} px tall`);
    const label = control.querySelector('.label');
    if (label && label.scrollWidth > label.clientWidth) faults.push(`the words of "${name}" are cut`);
    if (box.left < 0 || box.right > window.innerWidth || box.top < 0 || box.bottom > window.innerHeight) {
      faults.push(`"${name}" is off screen: ${JSON.stringify(box.toJSON())}`);
    }
    if (box.width < 44 || box.height < 44) faults.push(`"${name}" is ${box.width} x ${box.height} px`);
  }
  if (rows.size !== 1) faults.push(`the controls are ${rows.size} rows`);
  const hint = document.getElementById('hint');
  if (!hint.hidden && hint.scrollWidth > hint.clientWidth) faults.push('the tap hint is cut');
  return { faults, ids: shown.map((e) => e.id) };
}

for (const width of kWidths) {
  test(`every control fits at ${width} CSS px in every state of the page`, async () => {
    let release;
    const held = new Promise((resolve) => { release = resolve; });
    const page = await openPage(session.browser, session.server.url + '?trace', phone(width, {
      waitUntil: 'commit',
      // The show's module is held back, so the page is seen while it loads.
      prepare: (p) => p.route('**/karvellon.js', async (route) => {
        await held;
        await route.continue();
      }),
    }));
    const look = async (state, ids) => {
      assert.equal(await page.evaluate(() => document.body.dataset.state), state);
      const seen = await page.evaluate(controlFaults);
      assert.deepEqual(seen.faults, [], `${width} px, ${state}`);
      assert.deepEqual(seen.ids, ids, `${width} px, ${state}: the controls`);
    };
    const three = ['sound', 'save', 'playground'];
    // The page's script has run and the module's script waits: the page as it is while it loads.
    await page.waitForFunction(() => window.karvellonShow && document.body.dataset.state === 'loading');
    await look('loading', three);
    release();
    await waitForEvent(page, (event) => event.event === 'step');
    await look('running', three);
    await page.keyboard.press('Control+Pause');
    await page.waitForSelector('body[data-state="key-wanted"]');
    await look('key-wanted', three);
    await page.keyboard.press('x');
    await page.waitForSelector('body[data-state="ended"]');
    await page.waitForSelector('#again', { state: 'visible' });
    await look('ended', ['sound', 'save', 'again', 'playground']);
    await finish(page);
  });
}

test('the first tap on the picture starts sound and is no key; the next one is', async () => {
  const page = await openPage(session.browser, session.server.url + '?trace', phone(390));
  await waitForEvent(page, (event) => event.event === 'step' && event.n >= 1);
  const hint = () => page.evaluate(() => {
    const box = document.getElementById('hint');
    return box.hidden ? null : box.textContent;
  });
  const soundButton = () => page.evaluate(() => document.getElementById('sound').textContent);
  assert.equal(await hint(), kHint, 'the line by the picture before sound');
  assert.equal(await soundButton(), 'Sound: off');

  await page.tap('#screen');
  await poll(page, () => window.karvellonShow.sound.playing(), undefined, 'sound playing');
  // The audio runs a moment before the page hears that it does (its statechange event).
  await poll(page, () => document.getElementById('sound').textContent === 'Sound: on', undefined,
    'the sound button to say "Sound: on" after the first tap');
  assert.equal(await hint(), null, 'the line is gone once sound plays');
  // The show went on touring: no key reached it.
  const stepsBefore = (await trace(page)).filter((event) => event.event === 'step').length;
  await waitForEvent(page, (event, n) => event.event === 'step' && event.n > n, stepsBefore);
  assert.deepEqual((await trace(page)).filter((event) => event.event === 'key'), [], 'no key from the first tap');
  assert.equal(await page.evaluate(() => document.body.dataset.state), 'running');

  await page.tap('#screen');
  const key = await waitForEvent(page, (event) => event.event === 'key');
  assert.equal(key.text, '20');
  await waitForEvent(page, (event) => event.event === 'stage' && event.name === 'closing');
  await finish(page);
});

test('?mute: no line about sound, and the first tap is already a key', async () => {
  const page = await openPage(session.browser, session.server.url + '?trace&mute', phone(390));
  await waitForEvent(page, (event) => event.event === 'step' && event.n >= 1);
  assert.equal(await page.evaluate(() => document.getElementById('hint').hidden), true);
  await page.tap('#screen');
  const key = await waitForEvent(page, (event) => event.event === 'key');
  assert.equal(key.text, '20');
  assert.equal(await page.evaluate(() => document.getElementById('sound').textContent), 'Sound: off');
  await finish(page);
});
