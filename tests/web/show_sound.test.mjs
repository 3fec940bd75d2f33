// The speaker in the page: tones reach Web Audio as square waves once a gesture has allowed
// sound; ?mute keeps them out until the sound button lets them in.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { finish, openPage, poll, trace, waitForEvent } from './harness.mjs';
import { sharedSession } from './session.mjs';

const session = sharedSession();

// Every oscillator the page starts: its wave, its frequency and when it is to start.
function watchOscillators() {
  window.oscillators = [];
  const start = OscillatorNode.prototype.start;
  OscillatorNode.prototype.start = function (when) {
    window.oscillators.push({ type: this.type, hz: this.frequency.value, when });
    return start.apply(this, arguments);
  };
}

const isExit = (event) => event.event === 'exit';

test('the first three tones reach the audio graph at 66, 131 and 196 Hz', async () => {
  const page = await openPage(session.browser, session.server.url + '?trace', { beforeLoad: watchOscillators });
  // Sound may start only after a gesture, and the first tone comes with the first tour step.
  // The break and its key are the gestures; "Play again" then starts the show from the top.
  await waitForEvent(page, (event) => event.event === 'stage' && event.name === 'frame');
  await page.keyboard.press('Control+Pause');
  await page.waitForSelector('body[data-state="key-wanted"]');
  await page.keyboard.press('Space');
  await waitForEvent(page, isExit);
  await page.evaluate(() => { window.oscillators = []; window.karvellonTrace.length = 0; });
  await page.click('#again');
  const tones = await poll(page, () => window.oscillators.length >= 3 && window.oscillators,
    undefined, 'three tones');
  assert.deepEqual(tones.slice(0, 3).map((tone) => [tone.type, tone.hz]),
    [['square', 66], ['square', 131], ['square', 196]]);
  assert.ok(tones[0].when < tones[1].when && tones[1].when < tones[2].when);
  const stages = (await trace(page)).filter((event) => event.event === 'stage');
  assert.deepEqual(stages.slice(0, 2).map((event) => event.name), ['start', 'frame'],
    'the show started again from the beginning');
  await finish(page);
});

test('?mute keeps the tones silent until the sound button turns sound on', async () => {
  const page = await openPage(session.browser, session.server.url + '?trace&mute', { beforeLoad: watchOscillators });
  assert.equal(await page.textContent('#sound'), 'Sound: off');
  await page.click('#screen');
  await waitForEvent(page, (event) => event.event === 'tone');
  await waitForEvent(page, (event, n) => event.event === 'step' && event.n >= n, 2);
  assert.deepEqual(await page.evaluate(() => window.oscillators), []);
  await page.click('#sound');
  assert.equal(await page.textContent('#sound'), 'Sound: on');
  const tones = await poll(page, () => window.oscillators.length >= 1 && window.oscillators,
    undefined, 'a tone after sound was turned on');
  assert.equal(tones[0].type, 'square');
  await finish(page);
});

test('the sound button tells whether sound plays; its first press turns sound on', async () => {
  for (const query of ['?trace', '?trace&mute']) {
    const page = await openPage(session.browser, session.server.url + query, { beforeLoad: watchOscillators });
    await waitForEvent(page, (event) => event.event === 'tone');
    const button = async () => [await page.textContent('#sound'),
      await page.getAttribute('#sound', 'aria-pressed')];
    // Before any gesture no sound can play, whatever the address says.
    assert.deepEqual(await button(), ['Sound: off', 'false'], `${query}: before a gesture`);
    await page.click('#sound');
    await page.waitForFunction(() => window.karvellonShow.sound.playing());
    assert.deepEqual(await button(), ['Sound: on', 'true'], `${query}: after the first press`);
    await poll(page, () => window.oscillators.length >= 1, undefined, 'a tone once sound is on');
    await page.click('#sound');
    assert.deepEqual(await button(), ['Sound: off', 'false'], `${query}: after the second press`);
    assert.equal(await page.evaluate(() => window.karvellonShow.sound.playing()), false);
    await finish(page);
  }
});
