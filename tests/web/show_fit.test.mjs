// The show's picture on screens of every size: as large as the room allows at 4:3, each
// pixel's colour where its centre is shown, whole blocks of device pixels where a whole
// multiple is kept (always with ?pixel-exact), no stroke lost below one device pixel a pixel;
// and the row of controls under it.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { finish, openPage, stillPicture } from './harness.mjs';
import { sharedSession } from './session.mjs';

const session = sharedSession();

const kScreens = [
  { name: 'phone', width: 390, height: 844, ratio: 3, touch: true },
  { name: 'phone on its side', width: 844, height: 390, ratio: 3, touch: true },
  { name: 'small phone', width: 320, height: 568, ratio: 2, touch: true },
  { name: 'tablet', width: 820, height: 1180, ratio: 2, touch: true },
  { name: 'small laptop', width: 1024, height: 600, ratio: 1 },
  { name: 'laptop', width: 1366, height: 768, ratio: 1 },
  { name: 'desktop', width: 1920, height: 1080, ratio: 1 },
  { name: 'small window', width: 600, height: 400, ratio: 1 },
];

// The 16 colours of the picture, as the canvas holds them.
const kPalette = [
  0x000000, 0x0000aa, 0x00aa00, 0x00aaaa, 0xaa0000, 0xaa00aa, 0xaa5500, 0xaaaaaa,
  0x555555, 0x5555ff, 0x55ff55, 0x55ffff, 0xff5555, 0xff55ff, 0xffff55, 0xffffff,
];

// Holds the screenshot (the whole viewport, device pixels) against the picture on the canvas,
// shown at `box` (CSS px), where it is inside `room` (the stage) and below the note, when
// there is one: the figures and the first faults.
function judge([png, box, room, ratio, palette]) {
  return (async () => {
    const tools = window.karvellonPictures;
    const shot = await tools.bitmapOf(png);
    const seen = tools.rgba(shot);
    const picture = tools.rgba(document.getElementById('screen'));
    const width = shot.width;
    const x0 = box.x * ratio;
    const y0 = box.y * ratio;
    const w = box.width * ratio;
    const h = box.height * ratio;
    const scale = w / 640;
    const scaleY = h / 480;
    const colours = new Set(palette);
    const at = (x, y) => (y * width + x) * 4;
    const rgb = (data, i) => (data[i] << 16) | (data[i + 1] << 8) | data[i + 2];
    const pixel = (px, py) => rgb(picture, (py * 640 + px) * 4);
    const left = Math.max(0, Math.ceil(x0), Math.ceil(room.x * ratio));
    const note = document.getElementById('note');
    const below = note.hidden ? 0 : Math.ceil(note.getBoundingClientRect().bottom * ratio);
    const top = Math.max(0, Math.ceil(y0), Math.ceil(room.y * ratio), below);
    const right = Math.min(width, Math.floor(x0 + w), Math.floor((room.x + room.width) * ratio));
    const bottom = Math.min(shot.height, Math.floor(y0 + h), Math.floor((room.y + room.height) * ratio));
    const result = { scale, origin: [x0, y0], size: [w, h], offPalette: 0, counted: 0, faults: [] };
    const fault = (text) => { if (result.faults.length < 5) result.faults.push(text); };

    // Sharpness: the share of the shown device pixels that are none of the 16 colours, and
    // whole blocks: every device pixel the colour of the pixel it lies in.
    const whole = Number.isInteger(scale) && Number.isInteger(x0) && Number.isInteger(y0);
    for (let y = top; y < bottom; ++y) {
      for (let x = left; x < right; ++x) {
        const colour = rgb(seen, at(x, y));
        ++result.counted;
        if (!colours.has(colour)) ++result.offPalette;
        if (whole) {
          const want = pixel(Math.floor((x - x0) / scale), Math.floor((y - y0) / scale));
          if (colour !== want) fault(`device pixel ${x}, ${y} is ${colour.toString(16)}, not ${want.toString(16)}`);
        }
      }
    }

    // Each pixel amid its own colour (as far round as a device pixel reaches) is shown in it
    // at its centre; a pixel between two of another colour (a one-pixel stroke) is never
    // shown as that other colour alone.
    const reach = scale >= 1 ? 1 : Math.ceil(1 / scale) + 1;
    result.strokes = 0;
    for (let py = 0; py < 480; ++py) {
      for (let px = 0; px < 640; ++px) {
        const x = Math.floor(x0 + (px + 0.5) * scale);
        const y = Math.floor(y0 + (py + 0.5) * scaleY);
        if (x < left || y < top || x >= right || y >= bottom) continue;
        const shown = rgb(seen, at(x, y));
        const own = pixel(px, py);
        let alone = true;
        for (let dy = -reach; dy <= reach && alone; ++dy) {
          for (let dx = -reach; dx <= reach && alone; ++dx) {
            const qx = Math.min(639, Math.max(0, px + dx));
            const qy = Math.min(479, Math.max(0, py + dy));
            alone = pixel(qx, qy) === own;
          }
        }
        if (alone && shown !== own) fault(`pixel ${px}, ${py} is shown ${shown.toString(16)}, not ${own.toString(16)}`);
        for (const [ax, ay, bx, by] of [[px - 1, py, px + 1, py], [px, py - 1, px, py + 1]]) {
          if (ax < 0 || ay < 0 || bx > 639 || by > 479) continue;
          const other = pixel(ax, ay);
          if (other !== own && pixel(bx, by) === other) {
            ++result.strokes;
            if (shown === other) fault(`the stroke at pixel ${px}, ${py} is lost`);
          }
        }
      }
    }
    return result;
  })();
}

for (const screen of kScreens) {
  for (const exact of [false, true]) {
    const how = exact ? ', ?pixel-exact' : '';
    test(`the show on a ${screen.name} (${screen.width} x ${screen.height} at ${screen.ratio}${how})`, async (t) => {
      const page = await openPage(session.browser, session.server.url + '?trace' + (exact ? '&pixel-exact' : ''), {
        viewport: { width: screen.width, height: screen.height },
        deviceScaleFactor: screen.ratio,
        hasTouch: !!screen.touch,
        isMobile: !!screen.touch,
      });
      await stillPicture(page);
      const layout = await page.evaluate(() => {
        const rect = (id) => {
          const r = document.getElementById(id).getBoundingClientRect();
          return { x: r.x, y: r.y, width: r.width, height: r.height };
        };
        const controls = [...document.querySelectorAll('#controls > *')].filter((e) => e.offsetWidth > 0)
          .map((e) => ({ text: e.textContent, ...e.getBoundingClientRect().toJSON() }));
        return { picture: rect('screen'), stage: rect('stage'), bar: rect('controls'), controls,
          plan: window.karvellonShow.screen.plan(), note: document.getElementById('note').textContent };
      });
      const { picture, stage, bar } = layout;
      const coverage = Math.max(picture.width / stage.width, picture.height / stage.height);
      assert.ok(bar.height <= 64, `controls ${bar.height} px tall`);
      assert.ok(Math.abs(picture.width * 3 - picture.height * 4) <= 4 / screen.ratio, '4:3');

      const png = await page.screenshot({ scale: 'device' });
      const seen = await page.evaluate(judge, [png.toString('base64'), picture, stage, screen.ratio, kPalette]);
      t.diagnostic(`${layout.plan.mode} at ${seen.scale.toFixed(3)} device px a pixel, ` +
        `${(coverage * 100).toFixed(1)} % of the room, ` +
        `${(seen.offPalette / seen.counted * 100).toFixed(2)} % of device pixels off the palette` +
        (layout.note ? `; note: ${layout.note}` : ''));
      assert.deepEqual(seen.faults, []);
      if (exact) {
        assert.equal(layout.plan.mode, 'whole');
        assert.equal(seen.offPalette, 0, 'exact: every device pixel a palette colour');
        if (layout.plan.scale * 640 > stage.width * screen.ratio) {
          assert.match(layout.note, /smaller than the picture/);
        } else {
          assert.equal(layout.note, '');
        }
      } else {
        assert.ok(coverage >= 0.95, `the picture fills ${coverage} of the room`);
        assert.equal(layout.note, '');
      }
      if (layout.plan.mode === 'area') assert.ok(seen.strokes > 0, 'the picture has strokes to lose');

      // One row of controls, each in sight, none over the picture, each 44 px on a touch screen.
      const rows = new Set(layout.controls.map((c) => Math.round(c.top + c.height / 2)));
      assert.equal(rows.size, 1, 'the controls are one row');
      for (const control of layout.controls) {
        assert.ok(control.left >= 0 && control.right <= screen.width, `${control.text} in sight`);
        const shownBottom = Math.min(picture.y + picture.height, stage.y + stage.height);
        assert.ok(control.top >= shownBottom, `${control.text} under the picture`);
        if (screen.touch) {
          assert.ok(control.width >= 44 && control.height >= 44, `${control.text}: ${control.width} x ${control.height}`);
        }
      }
      await finish(page);
    });
  }
}

test('?scale=N shows N device pixels a pixel as far as it fits, and says when it does not', async () => {
  const cases = [
    { query: 'scale=1', width: 1400, height: 1040, css: 640, note: '' },
    { query: 'scale=3', width: 1400, height: 1040, css: 1280, note: /scale=3 does not fit here: shown at 2/ },
    { query: 'scale=2', width: 600, height: 400, css: 482, note: /scale=2 does not fit here: shown smaller/ },
    { query: 'scale=0', width: 1400, height: 1040, css: 1280, note: /scale=0 is not a whole number from 1 to 16/ },
    { query: 'scale=2.5', width: 1400, height: 1040, css: 1280, note: /scale=2\.5 is not a whole number/ },
    { query: 'scale=17', width: 1400, height: 1040, css: 1280, note: /scale=17 is not a whole number/ },
    { query: 'scale=big', width: 1400, height: 1040, css: 1280, note: /scale=big is not a whole number/ },
  ];
  for (const c of cases) {
    const page = await openPage(session.browser, `${session.server.url}?${c.query}`, { viewport: { width: c.width, height: c.height } });
    // The first fit comes in a task of its own after the first layout, which may be after 'load'.
    await page.waitForFunction(() => window.karvellonShow && window.karvellonShow.screen.plan());
    const shown = await page.evaluate(() => ({
      width: document.getElementById('screen').getBoundingClientRect().width,
      note: document.getElementById('note').textContent,
      hidden: document.getElementById('note').hidden,
    }));
    assert.ok(Math.abs(shown.width - c.css) < 2, `${c.query}: ${shown.width} px wide`);
    if (c.note === '') {
      assert.ok(shown.hidden, `${c.query}: no note`);
    } else {
      assert.match(shown.note, c.note);
      assert.ok(!shown.hidden, `${c.query}: the note is shown`);
    }
    await finish(page);
  }
});
