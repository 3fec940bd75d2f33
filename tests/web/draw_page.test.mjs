// The macro playground draws what karvellon-draw draws, says what it says, and stays usable
// while a macro runs away.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';

import { addPictureTools, binDir, kPatience, openPage, webDir } from './harness.mjs';
import { sharedSession } from './session.mjs';
import { canvasDigest, output, pngDigest, runTool, settled } from './draw_support.mjs';

const session = sharedSession('karvellon-draw-page');
const { work } = session;

// Each string calls the next one twice, forty deep: hours of work without a limit.
const kFanOut = {
  strings: [...Array(40).keys()].map((i) => `S${i}=X{S${i + 1}}X{S${i + 1}}`).concat(['S40=R1L1']),
  runs: ['X{S0}'],
};

// The inputs: what a person types, as the tool's options.
const kCases = [
  { name: 'the README box', strings: ['BOX=R20D20L20U20'], runs: ['C1BM100,100', 'X{BOX}', 'BF5P5,1'] },
  { name: 'the README text', text: 'NO WAY', position: 'BM160,165', colour: 'C9', scale: 'S6' },
  { name: 'the link of the page\'s help', strings: ['BOX=R20D20L20U20'], runs: ['C1BM100,100', 'X{BOX}'],
    text: 'NO WAY', position: 'BM160,165', colour: 'C9', scale: 'S6', angle: ' 0' },
  { name: 'turns', runs: ['C12BM320,240', 'TA30R100', 'TA-45U80H20', 'A1R50', 'A3BM300,300E40', 'TA0 d60', 'TA33 r17'] },
  { name: 'scales', runs: ['C10BM40,40S1R40', 'S8D20', 'S3R7D7L7U7', 'S255BM10,400R1', 's2 e9'] },
  { name: 'paints', runs: ['C2BM50,50R100D100L100U100', 'BF5P4,2', 'BM400,300P1,15', 'C14BM600,20NR30NU10P6,14'] },
  { name: 'sub-string calls', strings: ['A=R10X{B}', 'B=D10', 'C=X{A}X{A}NL5'],
    runs: ['C13BM200,200X{C}', 'X{B}X{B}', 'BM20,20X{C}'] },
  { name: 'a failure in a called string', strings: ['BOX=R2D3C'], runs: ['R5', 'BM1,1X{BOX}', 'R100'] },
  { name: 'a string calling itself', strings: ['SELF=R1X{SELF}'], runs: ['BM10,10X{SELF}'] },
  { name: 'turned stroke text', runs: ['C4BM0,0R639'], text: 'Karvellon 1.0 {x}', position: 'BM100,400',
    colour: 'C14', scale: 'S4', angle: ' 90' },
  { name: 'a text too long', text: 'H'.repeat(256), position: 'BM0,100' },
  { name: 'the work limit', ...kFanOut, maxWork: '5000' },
];

function fragmentOf(c) {
  const parts = [];
  const add = (key, value) => parts.push(`${key}=${encodeURIComponent(value)}`);
  for (const run of c.runs || []) add('run', run);
  for (const string of c.strings || []) add('string', string);
  if ('text' in c) {
    add('text', c.text);
    for (const name of ['position', 'colour', 'scale', 'angle']) if (name in c) add(name, c[name]);
  }
  if (c.maxWork) add('max-work', c.maxWork);
  return '#' + parts.join('&');
}

function toolArgs(c) {
  const args = [];
  for (const string of c.strings || []) args.push('--string', string);
  if ('text' in c) {
    args.push('--text', c.text);
    for (const name of ['position', 'colour', 'scale', 'angle']) if (name in c) args.push(`--${name}`, c[name]);
  }
  if (c.maxWork) args.push('--max-work', c.maxWork);
  return args.concat(c.runs || []);
}

test('for every input the canvas is the tool\'s PNG and the result its JSON line', async (t) => {
  const page = await openPage(session.browser, session.server.url + 'draw.html');
  await addPictureTools(page);
  let seen = (await settled(page)).requested;
  for (const [i, c] of kCases.entries()) {
    const png = path.join(work, `case-${i}.png`);
    const tool = runTool(toolArgs(c), png);
    await page.evaluate((hash) => { window.location.hash = hash; }, fragmentOf(c));
    const shown = await settled(page, seen);
    seen = shown.requested;
    assert.equal(shown.result, tool.line, c.name);
    assert.equal(await canvasDigest(page), await pngDigest(page, png), `${c.name}: the picture`);
    // The command line the page offers says the same when a shell runs it.
    const fromShell = output('bash', ['-c', shown.command], {
      env: { ...process.env, PATH: `${binDir}:${process.env.PATH}` },
    });
    assert.deepEqual(fromShell, tool, `${c.name}: the command line ${shown.command}`);
    t.diagnostic(`${c.name}: exit ${tool.status}, ${tool.line}`);
  }
  assert.deepEqual(page.problems, []);
  await page.context().close();
});

test('a failure is told in words and pointed at', async () => {
  const c = kCases.find((k) => k.name === 'a failure in a called string');
  const page = await openPage(session.browser, session.server.url + 'draw.html' + fragmentOf(c));
  const shown = await settled(page);
  assert.match(shown.message,
    /^Runs, line 2, character 6, in string BOX, character 9: Illegal function call/);
  const pointer = await page.evaluate(() => document.getElementById('pointer').textContent);
  assert.equal(pointer, 'BM1,1X{BOX}\n     ^\nBOX=R2D3C\n        ^');
  // The button under the message selects the failing character in the strings box.
  await page.getByRole('button', { name: 'Select it in Strings' }).click();
  const selected = await page.evaluate(() => {
    const box = document.getElementById('strings');
    return [document.activeElement.id, box.value.slice(box.selectionStart, box.selectionEnd)];
  });
  assert.deepEqual(selected, ['strings', 'C']);

  // A name no string has: nothing runs, the place is told.
  await page.evaluate(() => { window.location.hash = '#run=R1&run=R2X%7BNONE%7D'; });
  const bad = await settled(page, shown.requested);
  assert.equal(bad.result, '');
  assert.match(bad.message, /^Runs, line 2, character 4: no string is named NONE \(nothing ran\)/);

  // A work limit that is no number: told, nothing run.
  await page.evaluate(() => { window.location.hash = '#run=R1&max-work=lots'; });
  const notANumber = await settled(page, bad.requested);
  assert.equal(notANumber.result, '');
  assert.match(notANumber.message, /^The work limit must be a whole number of units of work, at least 1\./);
  assert.deepEqual(page.problems, []);
  await page.context().close();
});

test('a runaway macro is stopped by the work limit and never holds the page', async (t) => {
  // With a limit a million times the default it would run for hours: the page must still
  // answer, and a change must replace the run.
  const runaway = { ...kFanOut, maxWork: '20000000000000' };
  const page = await openPage(session.browser, session.server.url + 'draw.html' + fragmentOf(runaway));
  await page.waitForFunction(() => window.karvellonDraw && window.karvellonDraw.running, null,
    { timeout: kPatience, polling: 20 });
  // The page answers: it paints frames and takes typing while the run goes on.
  assert.equal(await page.evaluate(() => new Promise((done) => {
    requestAnimationFrame(() => requestAnimationFrame(() => done(window.karvellonDraw.running)));
  })), true);
  const before = await page.evaluate(() => window.karvellonDraw.requested);
  await page.locator('#runs').fill('C4BM10,10R50');
  const replaced = await settled(page, before);
  assert.equal(replaced.result, runTool(['C4BM10,10R50']).line);

  // The default limit: the limit's message, and the tool's own line for the same input.
  const tool = runTool(toolArgs(kFanOut));
  assert.equal(tool.status, 3);
  const started = await page.evaluate((hash) => {
    window.location.hash = hash;
    return performance.now();
  }, fragmentOf(kFanOut));
  const stopped = await settled(page, replaced.requested);
  const took = await page.evaluate((from) => performance.now() - from, started);
  t.diagnostic(`the fan-out reached the work limit after ${Math.round(took)} ms`);
  assert.equal(stopped.result, tool.line);
  assert.match(stopped.message, /stopped at the work limit of 20,000,000 units of work/);
  assert.deepEqual(page.problems, []);
  await page.context().close();
});

test('typing updates the picture, the result and the link', async () => {
  const page = await openPage(session.browser, session.server.url + 'draw.html#run=C2BM100%2C100');
  await addPictureTools(page);
  const first = await settled(page);
  const firstPicture = await canvasDigest(page);
  await page.locator('#runs').click();
  await page.keyboard.press('End');
  await page.keyboard.type('R80D40');
  // Each key re-runs; wait for the run of the last one.
  await page.waitForFunction(() => window.location.hash === '#run=C2BM100%2C100R80D40',
    null, { timeout: kPatience });
  const typed = await settled(page, first.requested);
  const png = path.join(work, 'typed.png');
  assert.equal(typed.result, runTool(['C2BM100,100R80D40'], png).line);
  const picture = await canvasDigest(page);
  assert.notEqual(picture, firstPicture);
  assert.equal(picture, await pngDigest(page, png));
  assert.equal(typed.command, 'karvellon-draw C2BM100,100R80D40');
  assert.deepEqual(page.problems, []);
  await page.context().close();
});

test('a link round-trips: loading it changes nothing in the fragment', async () => {
  const links = [
    '#run=C1BM100%2C100&run=X%7BBOX%7D&string=BOX%3DR20D20L20U20&text=NO%20WAY&position=BM160%2C165&colour=C9&scale=S6&angle=%200',
    // Fields in another order and an empty run stay as the link has them too.
    '#string=A%3DR5&run=&run=X%7BA%7D&max-work=900&text=',
  ];
  for (const link of links) {
    const page = await openPage(session.browser, session.server.url + 'draw.html' + link);
    const shown = await settled(page);
    assert.equal(shown.hash, link);
    await page.context().close();
  }
});

// Links a person may paste: line breaks and control characters inside values, empty runs, and
// percent-encoding gone wrong.
const kLinks = [
  { name: 'line breaks inside runs', link: '#run=C4BM10%2C10R5%0AD5&run=%0D&run=R7%0D%0AU3',
    runs: ['C4BM10,10R5\nD5', '\r', 'R7\r\nU3'], box: 'C4BM10,10R5\u240aD5\n\u240d\nR7\u240d\u240aU3' },
  { name: 'empty runs', link: '#run=&run=C2R9&run=', runs: ['', 'C2R9', ''], box: '\nC2R9\n' },
  { name: 'control characters and a quote', link: '#run=C4%01R9%7F&run=R%09%27D3%1B&string=Q%3D%1FR2',
    runs: ['C4\x01R9\x7f', "R\t'D3\x1b"], strings: ['Q=\x1fR2'] },
  { name: 'a line break in the text and its macros', link: '#run=BM50%2C50&text=A%0AB&position=BM9%2C9%0A&scale=S8',
    runs: ['BM50,50'], text: 'A\nB', position: 'BM9,9\n', scale: 'S8' },
  { name: 'a NUL in a run', link: '#run=R5%00D5', nul: true },
  { name: 'a cut-off character', link: '#run=R5&run=%E0%A4%A', bad: 2 },
  { name: 'a lone percent sign', link: '#string=A%3DR1&run=50%', bad: 2 },
  { name: 'a byte that is no UTF-8', link: '#run=R5%FF', bad: 1 },
];

test('links with line breaks, empty runs, control characters and broken encoding', async (t) => {
  const page = await openPage(session.browser, session.server.url + 'draw.html');
  await addPictureTools(page);
  let seen = (await settled(page)).requested;
  for (const c of kLinks) {
    await page.evaluate((hash) => { window.location.hash = hash; }, c.link);
    const shown = await settled(page, seen);
    seen = shown.requested;
    assert.equal(shown.hash, c.link, `${c.name}: the link is left as it is`);
    if (c.bad) {
      assert.equal(shown.result, '', c.name);
      assert.match(shown.message, new RegExp(`^The link is broken: its part ${c.bad} \\(\\w+=\\) is not proper percent-encoding`), c.name);
      continue;
    }
    if (c.nul) {
      assert.match(shown.command, /^No command line: a run holds a NUL character/, c.name);
      continue;
    }
    if (c.box) assert.equal(await page.locator('#runs').inputValue(), c.box, `${c.name}: the runs box`);
    const args = [...(c.strings || []).flatMap((s) => ['--string', s])];
    if ('text' in c) {
      args.push('--text', c.text);
      for (const name of ['position', 'scale']) if (name in c) args.push(`--${name}`, c[name]);
    }
    const png = path.join(work, 'link.png');
    const tool = runTool([...args, ...c.runs], png);
    assert.equal(shown.result, tool.line, `${c.name}: the page ran what the tool runs`);
    assert.equal(await canvasDigest(page), await pngDigest(page, png), `${c.name}: the picture`);
    // Pasted into a shell, the command line gives the same line.
    const fromShell = output('bash', ['-c', shown.command], {
      env: { ...process.env, PATH: `${binDir}:${process.env.PATH}` },
    });
    assert.deepEqual(fromShell, tool, `${c.name}: the command line ${shown.command}`);
    t.diagnostic(`${c.name}: ${shown.command}`);
  }
  // A box edited after such a link reads its control pictures back as the characters.
  await page.evaluate((hash) => { window.location.hash = hash; }, kLinks[0].link);
  seen = (await settled(page, seen)).requested;
  await page.locator('#runs').click();
  await page.keyboard.press('Control+End');
  await page.keyboard.type('L2');
  const edited = await settled(page, seen);
  assert.equal(edited.hash, kLinks[0].link + 'L2');
  assert.deepEqual(page.problems, []);
  await page.context().close();
});

test('the reference inserts its examples and the glyph chart its characters', async () => {
  const page = await openPage(session.browser, session.server.url + 'draw.html#run=BM20%2C20');
  let shown = await settled(page);
  await page.waitForFunction(() => window.karvellonDraw.chart, null, { timeout: kPatience });
  assert.equal(await page.locator('#glyphs button').count(), 91);
  const commands = await page.locator('#commands tr').count();
  assert.ok(commands >= 18, `${commands} commands`);

  // An example goes in at the caret; the one that calls a string brings the string along.
  await page.locator('#runs').click();
  await page.keyboard.press('End');
  await page.getByRole('button', { name: 'X{BOX}' }).click();
  shown = await settled(page, shown.requested);
  assert.equal(await page.locator('#runs').inputValue(), 'BM20,20X{BOX}');
  assert.equal(await page.locator('#strings').inputValue(), 'BOX=R20D20L20U20');
  assert.equal(shown.result, runTool(['--string', 'BOX=R20D20L20U20', 'BM20,20X{BOX}']).line);

  // Glyphs go into the text, which is then drawn.
  await page.locator('#glyphs button[data-code="75"]').click();  // K
  await page.locator('#glyphs button[data-code="33"]').click();  // !
  shown = await settled(page, shown.requested);
  assert.equal(await page.locator('#text').inputValue(), 'K!');
  assert.equal(shown.result,
    runTool(['--string', 'BOX=R20D20L20U20', '--text', 'K!', 'BM20,20X{BOX}']).line);
  assert.deepEqual(page.problems, []);
  await page.context().close();
});

// Whether the PNG `big` is the PNG `small` with every pixel a `factor` x `factor` square.
async function isScaled(page, small, big, factor) {
  return page.evaluate(async ([one, other, f]) => {
    const tools = window.karvellonPictures;
    const a = await tools.bitmapOf(one);
    const b = await tools.bitmapOf(other);
    if (b.width !== a.width * f || b.height !== a.height * f) return `size ${b.width}x${b.height}`;
    const pa = tools.rgba(a);
    const pb = tools.rgba(b);
    for (let y = 0; y < b.height; ++y) {
      for (let x = 0; x < b.width; ++x) {
        const i = (y * b.width + x) * 4;
        const j = (Math.floor(y / f) * a.width + Math.floor(x / f)) * 4;
        for (let k = 0; k < 4; ++k) if (pb[i + k] !== pa[j + k]) return `differs at ${x},${y}`;
      }
    }
    return 'same';
  }, [readFileSync(small).toString('base64'), readFileSync(big).toString('base64'), factor]);
}

// A PNG file's IHDR: width, height, bit depth and colour type.
function pngHeader(file) {
  const bytes = readFileSync(file);
  assert.equal(bytes.subarray(0, 8).toString('hex'), '89504e470d0a1a0a');
  return { width: bytes.readUInt32BE(16), height: bytes.readUInt32BE(20), depth: bytes[24], colourType: bytes[25] };
}

test('"Save picture" saves the tool\'s indexed PNG, at 1x to 4x', async () => {
  const runs = ['C9BM100,100R50D50L50U50BF5P14,9', 'C4BM0,0F479'];
  const page = await openPage(session.browser, session.server.url + 'draw.html#run=' + runs.map(encodeURIComponent).join('&run='));
  await addPictureTools(page);
  await settled(page);
  const toolPng = path.join(work, 'save-tool.png');
  runTool(runs, toolPng);
  for (const factor of [1, 2, 3, 4]) {
    await page.selectOption('#factor', String(factor));
    const [download] = await Promise.all([
      page.waitForEvent('download', { timeout: kPatience }),
      page.getByRole('button', { name: 'Save picture' }).click(),
    ]);
    const ending = factor === 1 ? '' : `-${factor}x`;
    assert.match(download.suggestedFilename(), new RegExp(`^karvellon-draw-\\d{8}-\\d{6}${ending}\\.png$`));
    const file = path.join(work, `saved-${factor}.png`);
    await download.saveAs(file);
    assert.deepEqual(pngHeader(file), { width: 640 * factor, height: 480 * factor, depth: 4, colourType: 3 },
      `${factor}x: an indexed PNG at 4 bits a pixel`);
    if (factor === 1) {
      assert.deepEqual(readFileSync(file), readFileSync(toolPng), 'the very file karvellon-draw --png writes');
      assert.equal(await pngDigest(page, file), await canvasDigest(page));
    } else {
      assert.equal(await isScaled(page, toolPng, file, factor), 'same', `${factor}x: nearest-neighbour`);
    }
  }
  assert.deepEqual(page.problems, []);
  await page.context().close();
});

test('the show\'s page links to the playground', () => {
  const index = readFileSync(path.join(webDir, 'index.html'), 'utf8');
  assert.match(index, /<a [^>]*href="draw\.html"/);
});
