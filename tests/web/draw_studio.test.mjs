// The studio as a place to work: a failure told in a learner's words beside the system's own
// message, "Save animation" with its progress, a Cancel and a bound on its work, "Copy link",
// and a link of a megabyte that loads, answers and takes a keystroke with few elements made.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { openPage } from './harness.mjs';
import { sharedSession } from './session.mjs';
import { runTool, linkArgs, settled } from './draw_support.mjs';

const session = sharedSession();

const link = (runs, strings = []) => '#' + [...runs.map((r) => 'run=' + encodeURIComponent(r)),
  ...strings.map((s) => 'string=' + encodeURIComponent(s))].join('&');

const kFailures = [
  // runs, strings, the system's message, the learner's words
  [['C1BM100,100R50Q5D20'], [], 'Illegal function call', /^Q is not a command/],
  [['BM10,10C'], [], 'Illegal function call', /^C needs a number after it/],
  [['S300R5'], [], 'Illegal function call', /^S takes a scale from 1 to 255; 300 is out of range/],
  [['TA400R5'], [], 'Illegal function call', /^TA turns from -360 to 360 degrees/],
  [['BM100'], [], 'Illegal function call', /^M needs two numbers/],
  [['R5.5'], [], 'Illegal function call', /^A number stands where a command letter should/],
  [['X{A}'], ['A=U2Z'], 'Illegal function call', /^Z is not a command/],
  [['X{NONE}'], [], 'no string is named NONE', /^NONE is not a string of the list/],
  [['X{A}'], ['A=X{A}'], 'Out of stack space', /^Strings call each other more than 64 deep/],
];

test('a failure keeps the system\'s message and its place, and says in words what went wrong', async () => {
  const page = await openPage(session.browser, session.server.url + 'draw.html');
  let seen = (await settled(page)).requested;
  for (const [runs, strings, message, words] of kFailures) {
    const fragment = link(runs, strings);
    await page.evaluate((hash) => { window.location.hash = hash; }, fragment);
    const shown = await settled(page, seen);
    seen = shown.requested;
    const tool = runTool(linkArgs(fragment));
    if (tool.line) assert.equal(shown.result, tool.line, fragment);
    assert.ok(shown.message.includes(message), `${fragment}: ${shown.message}`);
    const why = await page.evaluate(() => document.querySelector('#message .why')?.textContent || '');
    assert.match(why, words, fragment);
    // The place stays underlined.
    assert.ok(await page.evaluate(() => document.querySelector('.mark-fault') !== null), fragment);
  }
  // The work limit, and a run that ran: no words then.
  await page.evaluate((hash) => { window.location.hash = hash; }, link(['X{A}'], ['A=X{B}X{B}', 'B=R1L1']) + '&max-work=3');
  seen = (await settled(page, seen)).requested;
  assert.match(await page.evaluate(() => document.querySelector('#message .why').textContent), /more work than the limit of 3 units/);
  await page.evaluate((hash) => { window.location.hash = hash; }, link(['R5']));
  await settled(page, seen);
  assert.equal(await page.evaluate(() => document.querySelector('#message .why')), null);
  await page.context().close();
});

// Each string calls the next twice, forty deep: far more work than any animation may take.
const kForever = link(['X{S0}'], [...Array.from({ length: 40 }, (_, i) => `S${i}=X{S${i + 1}}X{S${i + 1}}`), 'S40=R1L1']) +
  '&max-work=9000000000000000';

test('"Save animation" tells its progress, can be cancelled, and refuses endless work in words', async () => {
  // The page's own run of it goes on (the work limit allows it) in a worker of its own.
  const page = await openPage(session.browser, session.server.url + 'draw.html' + kForever);
  await page.waitForFunction(() => window.karvellonDraw && window.karvellonDraw.requested > 0);
  const cancel = page.locator('#cancel-export');
  assert.equal(await cancel.isHidden(), true);
  await page.click('#save-animation');
  assert.equal(await cancel.isVisible(), true);
  await page.waitForFunction(() => / \d+ %$/.test(document.getElementById('status').textContent));
  await cancel.click();
  assert.equal(await page.evaluate(() => document.getElementById('status').textContent), 'Saving cancelled.');
  assert.equal(await page.evaluate(() => window.karvellonDraw.exporting), false);
  assert.equal(await cancel.isHidden(), true);

  // Left to run, the bound on the export's work stops it with a message.
  await page.click('#save-animation');
  await page.waitForFunction(() => !window.karvellonDraw.exporting);
  assert.match(await page.evaluate(() => document.getElementById('message').textContent),
    /^Not saved: too much work for an animation: the drawing passes 100,000,000 units of work/);
  await page.context().close();
});

test('"Copy link" puts the whole link on the clipboard and says so', async () => {
  const page = await openPage(session.browser, session.server.url + 'draw.html' + link(['C2BM10,10R30'], ['A=R1']));
  await settled(page);
  await page.context().grantPermissions(['clipboard-read', 'clipboard-write']);
  await page.click('#copy-link');
  await page.waitForFunction(() => /^Link copied/.test(document.getElementById('status').textContent));
  const [copied, href] = await page.evaluate(async () => [await navigator.clipboard.readText(), window.location.href]);
  assert.equal(copied, href);
  assert.ok(copied.includes('#run=C2BM10%2C10R30&string=A%3DR1'));
  await page.context().close();
});

test('"Share" hands over the link and the saved files under the names they were saved as', async () => {
  const page = await openPage(session.browser, session.server.url + 'draw.html' + link(['C2BM10,10R30']), {
    // A share sheet that keeps what it was handed.
    prepare: (p) => p.addInitScript(() => {
      navigator.share = (data) => {
        window.shared = { url: data.url, files: (data.files || []).map((file) => [file.name, file.type]) };
        return Promise.resolve();
      };
      navigator.canShare = () => true;
    }),
  });
  await settled(page);
  const saved = [];
  for (const button of ['#save', '#save-animation']) {
    const [download] = await Promise.all([page.waitForEvent('download'), page.click(button)]);
    saved.push(download.suggestedFilename());
  }
  assert.match(saved[0], /^karvellon-draw-\d{8}-\d{6}\.png$/);
  assert.match(saved[1], /^karvellon-draw-\d{8}-\d{6}\.gif$/);
  await page.click('#share');
  await page.waitForFunction(() => window.shared);
  const shared = await page.evaluate(() => window.shared);
  assert.equal(shared.url, await page.evaluate(() => window.location.href));
  assert.deepEqual(shared.files, [[saved[0], 'image/png'], [saved[1], 'image/gif']]);
  await page.context().close();
});

test('a link of a megabyte loads and answers, and a keystroke makes no element a letter', async () => {
  const long = '#run=' + 'R'.repeat(1 << 20);
  const page = await openPage(session.browser, session.server.url + 'draw.html');
  let seen = (await settled(page)).requested;
  await page.evaluate((hash) => { window.location.hash = hash; }, long);
  seen = (await settled(page, seen)).requested;
  const elements = () => page.evaluate(() => document.querySelectorAll('.code-colours *').length);
  assert.ok(await elements() < 5000, `${await elements()} elements in the coloured copies`);
  await page.evaluate(() => {
    const box = document.getElementById('runs');
    box.focus();
    box.setSelectionRange(0, 0);
    box.setRangeText('C4', 0, 0, 'end');
    box.dispatchEvent(new Event('input', { bubbles: true }));
  });
  await settled(page, seen);
  assert.ok(await elements() < 5000, `${await elements()} elements after a keystroke`);
  // What is out of sight is left out of the coloured copy; what is in sight is coloured.
  const copy = await page.evaluate(async () => {
    const box = document.getElementById('runs');
    box.scrollLeft = 0;
    box.dispatchEvent(new Event('scroll'));
    const colours = document.querySelector('#runs').parentElement.querySelector('.code-colours');
    return { length: colours.textContent.length, start: colours.textContent.slice(0, 6),
             first: colours.querySelector('span').className };
  });
  assert.ok(copy.length < 10000, `${copy.length} characters in the copy`);
  assert.equal(copy.start, 'C4RRRR');
  assert.equal(copy.first, 'k-colour');
  // The address follows once typing pauses; the command line shows the run cut short.
  await page.waitForFunction(() => window.location.hash.startsWith('#run=C4RRR'));
  assert.match(await page.evaluate(() => document.getElementById('command').textContent),
    /^karvellon-draw C4R{1998}… \(1,046,578 more characters\)$/);
  await page.context().close();
});

// The colours of the default palette, as the canvas shows them.
const kPalette = [[0, 0, 0], [0, 0, 170], [0, 170, 0], [0, 170, 170], [170, 0, 0], [170, 0, 170],
  [170, 85, 0], [170, 170, 170], [85, 85, 85], [85, 85, 255], [85, 255, 85], [85, 255, 255],
  [255, 85, 85], [255, 85, 255], [255, 255, 85], [255, 255, 255]];

// What each lesson says it draws: pixels and their colours, or a count of a colour in an area.
const kLessonChecks = {
  'Moving the pen': { pixels: [[140, 100, 15], [180, 130, 15], [140, 160, 15], [100, 130, 15], [140, 130, 0]] },
  'Colours, B and N': { pixels: [[380, 240, 14], [320, 180, 14], [260, 240, 14], [320, 300, 14], [130, 400, 4], [150, 400, 0], [170, 400, 4]] },
  'Scale and turn': { pixels: [[230, 240, 10], [250, 240, 0], [270, 300, 10]], penUpLeftOf: [400, 240] },
  'Boxes and the flood paint': { pixels: [[300, 200, 4], [210, 160, 4], [200, 150, 1], [100, 100, 0]] },
  'Strings and X': { pixels: [[115, 100, 13], [215, 100, 13], [350, 100, 13], [360, 160, 13], [115, 115, 0]] },
  'Stroke text': { colour: 14, inside: [92, 142, 388, 218], atLeast: 200 },
};

test('each lesson opens as a link, runs as the tool does, and draws what it says', async () => {
  const page = await openPage(session.browser, session.server.url + 'draw.html');
  let seen = (await settled(page)).requested;
  const lessons = await page.evaluate(() => [...document.querySelectorAll('#lesson-list li')].map((li) => ({
    name: li.querySelector('a').textContent, link: li.querySelector('a').getAttribute('href'),
    about: li.querySelector('p').textContent, tryThis: li.querySelector('.try').textContent })));
  assert.ok(lessons.length >= 6);
  assert.deepEqual(lessons.map((l) => l.name).sort(), Object.keys(kLessonChecks).sort());
  await page.evaluate(() => { document.getElementById('lessons').open = true; });
  for (const lesson of lessons) {
    assert.match(lesson.tryThis, /^Try: ./);
    await page.click(`#lesson-list a[href="${lesson.link}"]`);
    const shown = await settled(page, seen);
    seen = shown.requested;
    const tool = runTool(linkArgs(lesson.link));
    assert.equal(tool.status, 0, lesson.name);
    assert.equal(shown.result, tool.line, lesson.name);
    assert.equal(JSON.parse(tool.line).failure, null, lesson.name);
    const check = kLessonChecks[lesson.name];
    const pixels = await page.evaluate(() => {
      const canvas = document.getElementById('screen');
      return Array.from(canvas.getContext('2d').getImageData(0, 0, 640, 480).data);
    });
    const colourAt = (x, y) => {
      const i = (y * 640 + x) * 4;
      return kPalette.findIndex((c) => c[0] === pixels[i] && c[1] === pixels[i + 1] && c[2] === pixels[i + 2]);
    };
    for (const [x, y, colour] of check.pixels || []) {
      assert.equal(colourAt(x, y), colour, `${lesson.name}: the pixel at ${x},${y}`);
    }
    if (check.penUpLeftOf) {
      const pen = JSON.parse(tool.line).pen;
      assert.ok(pen[0] < check.penUpLeftOf[0] && pen[1] < check.penUpLeftOf[1], `${lesson.name}: pen at ${pen}`);
    }
    if (check.inside) {
      const [x0, y0, x1, y1] = check.inside;
      let count = 0;
      for (let y = y0; y < y1; ++y) for (let x = x0; x < x1; ++x) if (colourAt(x, y) === check.colour) ++count;
      assert.ok(count >= check.atLeast, `${lesson.name}: ${count} pixels of colour ${check.colour}`);
    }
  }
  await page.context().close();
});

test('a gallery entry with forms the show makes at run time says what they mean', async () => {
  const page = await openPage(session.browser, session.server.url + 'draw.html');
  await page.waitForFunction(() => window.karvellonDraw && window.karvellonDraw.gallery);
  const entries = await page.evaluate(() => [...document.querySelectorAll('#gallery-entries li')].map((li) => ({
    link: li.querySelector('a').getAttribute('href'), forms: li.querySelector('.forms')?.textContent || '' })));
  const turns = entries.filter((e) => decodeURIComponent(e.link).includes('TA+ 0'));
  assert.ok(turns.length > 0);
  for (const e of turns) assert.match(e.forms, /^TA\+ 0 is a turn of 0 degrees/);
  for (const e of entries.filter((e) => !/ [0-9]/.test(decodeURIComponent(e.link)))) assert.equal(e.forms, '');
  await page.context().close();
});

// The picture grows with its column at 4:3 and stays wholly in sight; after a gallery pick far
// down the page it is in sight again.
test('the picture grows with the screen and is in sight after a gallery pick', async () => {
  for (const [width, height, least] of [[1920, 1080, 900], [1366, 768, 640]]) {
    const page = await openPage(session.browser, session.server.url + 'draw.html', { viewport: { width, height } });
    await page.waitForFunction(() => window.karvellonDraw && window.karvellonDraw.gallery);
    const stage = () => page.evaluate(() => {
      const r = document.getElementById('stage').getBoundingClientRect();
      return { width: r.width, height: r.height, top: r.top, bottom: r.bottom };
    });
    const seen = await stage();
    assert.ok(seen.width >= least, `${width} x ${height}: the picture is ${seen.width} px wide`);
    assert.ok(Math.abs(seen.width * 3 / 4 - seen.height) <= 1, `${width} x ${height}: 4:3`);
    assert.ok(seen.top >= 0 && seen.bottom <= height, `${width} x ${height}: wholly in sight`);
    // The pen mark follows the picture's size: the canvas the mark is placed over fills the stage.
    assert.ok(await page.evaluate(() => Math.abs(document.getElementById('screen').offsetWidth -
      document.getElementById('stage').clientWidth) <= 2));
    await page.evaluate(() => {
      const last = [...document.querySelectorAll('#gallery-entries a')].pop();
      last.scrollIntoView();
      last.click();
    });
    await page.waitForFunction(() => {
      const r = document.getElementById('stage').getBoundingClientRect();
      return r.top >= 0 && r.bottom <= innerHeight;
    });
    await page.context().close();
  }
});
