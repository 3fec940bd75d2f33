// The show in the page draws the very pictures the recorder records.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { before, test } from 'node:test';

import { capture, finish, openPage, poll, remember, trace, waitForEvent } from './harness.mjs';
import { sharedSession } from './session.mjs';

const session = sharedSession('karvellon-web');
const { work } = session;

// Pictures of enough steps (about 50 s of tour) that a slow machine still sees three of them.
const kSteps = 200;
const shots = [];
const traceFile = path.join(work, 'trace.jsonl');

before(async () => {
  const args = ['--key', `step:${kSteps}=Space`, '--trace', traceFile];
  for (let n = 1; n <= kSteps; ++n) {
    for (const kind of ['marker', 'step']) {
      const file = path.join(work, `${kind}-${n}.png`);
      shots.push({ name: `${kind}:${n}`, file });
      args.push('--shot', `${kind}:${n}=${file}`);
    }
  }
  assert.equal(capture(args), 0, 'the recorder ran');
});

test('during the tour the canvas shows exactly the recorder\'s pictures', async () => {
  const page = await openPage(session.browser, session.server.url + '?trace');
  await remember(page, shots);
  await waitForEvent(page, (event) => event.event === 'stage' && event.name === 'tour');
  // Most of a step is its marker's pause: read the canvas until three of the recorded
  // pictures have been on it.
  const names = await poll(page, async (want) => {
    const tools = window.karvellonPictures;
    tools.seen = tools.seen || new Set();
    const name = tools.known[await tools.digest(document.getElementById('screen'))];
    if (name) tools.seen.add(name);
    return tools.seen.size >= want && [...tools.seen];
  }, 3, 'three recorded pictures on the canvas');
  assert.ok(names.every((name) => /^(marker|step):\d+$/.test(name)), names.join());
  await finish(page);
});

test('the page\'s trace has the recorder\'s events at the same virtual times', async () => {
  const recorded = readFileSync(traceFile, 'utf8').trim().split('\n').map((line) => JSON.parse(line));
  const page = await openPage(session.browser, session.server.url + '?trace');
  await waitForEvent(page, (event, n) => event.event === 'step' && event.n >= n, 6);
  const seen = await trace(page);
  // Both runs are the same program up to the first key, typed only later in the recording.
  assert.ok(seen.length > 10);
  assert.deepEqual(seen, recorded.slice(0, seen.length));
  await finish(page);
});
