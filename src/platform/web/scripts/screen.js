// The 640 x 480 picture on a page, as large as its stage allows at 4:3, centred on black,
// re-fitted when the page changes size; full screen, and the picture saved as a PNG. Shared by
// the pages that show a picture.
//
// The picture itself is the page's 640 x 480 canvas (what is saved, what the tests read); it
// lies over the place where the picture is shown, so that taps and clicks reach it.
//   - Where a whole number of device pixels a pixel fills the stage, that canvas is what one
//     sees: scaled by a transform (nearest neighbour) so that each pixel is a block of that
//     many device pixels, exactly, starting on a device pixel. The browser then has only the
//     small canvas to take in at each change, and the page draws nothing more.
//   - Otherwise it is transparent, and what one sees is a second canvas that covers the stage
//     one to one with device pixels: the picture drawn at the next whole multiple (nearest
//     neighbour) and smoothed down to the room there is, so pixels keep their colours but for
//     a seam where two meet; below one device pixel a pixel, each device pixel the average of
//     the picture's area it covers, so a one-pixel stroke fades but never vanishes.
// Layout places boxes on a grid of 1/64 CSS px, so the shown canvas is sized and placed in
// steps of device pixels that fall on that grid: at 3 device pixels a CSS pixel, 3 at a time.
import { download } from './download.js';

export const kWidth = 640;
export const kHeight = 480;
// A whole multiple is kept while it fills at least this share of the room.
const kWholeEnough = 0.95;

// The fewest device pixels that are a whole number of 1/64 CSS px at `ratio`.
export function gridStep(ratio) {
  for (let step = 1; step <= 64; ++step) {
    const units = step * 64 / ratio;
    if (Math.abs(units - Math.round(units)) < 1e-6) return step;
  }
  return 1;
}

// How the picture fills a room of `width` x `height` device pixels. fixed: a wanted whole
// multiple (0: none); exact: whole multiples only. Gives { mode: 'whole' | 'smooth' | 'area',
// scale (device pixels a pixel), width, height (the picture's device pixels), note }.
export function layout(width, height, fixed, exact) {
  const fits = Math.min(width / kWidth, height / kHeight);
  const whole = Math.floor(fits + 1e-9);
  const plan = function (mode, scale, note) {
    const w = mode === 'whole' ? kWidth * scale : Math.floor(kWidth * scale + 1e-9);
    return { mode: mode, scale: scale, width: w,
             height: mode === 'whole' ? kHeight * scale : Math.floor(w * 3 / 4), note: note };
  };
  if (fixed) {
    if (fixed <= whole) return plan('whole', fixed, '');
    if (whole >= 1) {
      return plan('whole', whole, 'scale=' + fixed + ' does not fit here: shown at ' + whole);
    }
    return plan('area', fits, 'scale=' + fixed + ' does not fit here: shown smaller');
  }
  if (exact) {
    if (whole >= 1) return plan('whole', whole, '');
    return plan('whole', 1, 'The window is smaller than the picture at one device pixel a pixel');
  }
  if (whole >= 1 && whole / fits >= kWholeEnough) return plan('whole', whole, '');
  return plan(fits >= 1 ? 'smooth' : 'area', fits, '');
}

// For each of the `to` device pixels along an axis of `from` picture pixels (to < from): the
// picture pixels it covers and how much of each, summing to 1.
function areaWeights(from, to) {
  const per = from / to;
  const spans = [];
  for (let i = 0; i < to; ++i) {
    const start = i * per;
    const end = start + per;
    const first = Math.floor(start);
    const last = Math.min(from - 1, Math.ceil(end) - 1);
    const weights = [];
    for (let p = first; p <= last; ++p) {
      weights.push((Math.min(end, p + 1) - Math.max(start, p)) / per);
    }
    spans.push({ first: first, weights: weights });
  }
  return spans;
}

// canvas: the 640 x 480 canvas; stage: the black box it is shown in.
// options.scale: a wanted number of device pixels a picture pixel (0 or absent: fit);
// options.exact: whole multiples only; options.onNote(text): told why the picture is not as
// asked ('' when it is).
export function attach(canvas, stage, options) {
  options = options || {};
  canvas.width = kWidth;
  canvas.height = kHeight;
  const context = canvas.getContext('2d', { alpha: false });
  context.fillStyle = '#000';
  context.fillRect(0, 0, kWidth, kHeight);
  // The picture's colours, kept for the area average (which reads only red, green and blue).
  const pixels = new Uint8ClampedArray(kWidth * kHeight * 4);

  const shown = document.createElement('canvas');
  shown.setAttribute('aria-hidden', 'true');
  shown.className = 'shown';
  Object.assign(shown.style, {
    position: 'absolute', left: '0', top: '0', width: '100%', height: '100%',
    imageRendering: 'pixelated', pointerEvents: 'none',
  });
  shown.width = 1;
  shown.height = 1;
  stage.insertBefore(shown, stage.firstChild);
  const view = shown.getContext('2d', { alpha: false });
  canvas.style.opacity = '0';
  canvas.style.zIndex = '1';

  let plan = null;
  let left = 0;  // the picture's place on the shown canvas, in device pixels
  let top = 0;
  let larger = null;  // the picture at the next whole multiple, when smoothed down
  let largerView = null;
  let columns = null;  // the area weights, when averaged
  let rows = null;
  let note = '';
  let anything = false;  // whether a picture has been put yet (until then all is black)

  function fit() {
    const ratio = window.devicePixelRatio || 1;
    const step = gridStep(ratio);
    const box = stage.getBoundingClientRect();
    // The shown canvas: from the first device pixel on the grid inside the stage to the last.
    const x0 = Math.ceil(box.left * ratio / step - 1e-6) * step;
    const y0 = Math.ceil(box.top * ratio / step - 1e-6) * step;
    const width = Math.floor(((box.right * ratio) - x0) / step + 1e-6) * step;
    const height = Math.floor(((box.bottom * ratio) - y0) / step + 1e-6) * step;
    if (width <= 0 || height <= 0) return;
    plan = layout(width, height, options.scale || 0, !!options.exact);
    left = Math.floor((width - plan.width) / 2);
    top = Math.floor((height - plan.height) / 2);
    // Both keep their boxes' corner at the stage's and are moved onto the grid by a transform,
    // so that the first fit, which may come after the page has painted, moves no box.
    const at = function (x, y) { return 'translate(' + x + 'px, ' + y + 'px)'; };
    const place = at((x0 + left) / ratio - box.left, (y0 + top) / ratio - box.top);
    larger = null;
    columns = rows = null;
    if (plan.mode === 'whole') {
      // The box stays 640 x 480 CSS px, which layout keeps as it is, and the transform alone
      // gives it its device pixels: layout would round a box of plan.width / ratio CSS px to
      // its grid, a part of a device pixel off.
      Object.assign(canvas.style, {
        transform: place + ' scale(' + plan.scale / ratio + ')', transformOrigin: '0 0',
        width: kWidth + 'px', height: kHeight + 'px', opacity: '1', imageRendering: 'pixelated',
      });
      shown.style.display = 'none';
      shown.width = 1;
      shown.height = 1;
    } else {
      Object.assign(canvas.style, {
        transform: place, transformOrigin: '', imageRendering: '',
        width: plan.width / ratio + 'px', height: plan.height / ratio + 'px', opacity: '0',
      });
      Object.assign(shown.style, {
        transform: at(x0 / ratio - box.left, y0 / ratio - box.top),
        width: width / ratio + 'px', height: height / ratio + 'px', display: '',
      });
      shown.width = width;
      shown.height = height;
      view.fillStyle = '#000';
      view.fillRect(0, 0, width, height);
    }
    if (plan.mode === 'smooth') {
      larger = document.createElement('canvas');
      larger.width = kWidth * Math.ceil(plan.scale);
      larger.height = kHeight * Math.ceil(plan.scale);
      largerView = larger.getContext('2d', { alpha: false });
      largerView.imageSmoothingEnabled = false;
    } else if (plan.mode === 'area') {
      columns = areaWeights(kWidth, plan.width);
      rows = areaWeights(kHeight, plan.height);
    }
    if (anything) draw(0, kHeight, 0, kWidth);
    if (plan.note !== note) {
      note = plan.note;
      if (options.onNote) options.onNote(note);
    }
  }

  // Shows picture rows [firstRow, firstRow + count), columns [x0, x1), on the shown canvas.
  // (Where a whole multiple is shown, the page's canvas is the picture one sees: nothing to do.)
  function draw(firstRow, count, x0, x1) {
    if (!plan || plan.mode === 'whole') return;
    const end = firstRow + count;
    const w = x1 - x0;
    if (plan.mode === 'smooth') {
      // The part at the next multiple, then down to the room with the browser's smoothing; a
      // pixel's neighbours take part in its seams, so one more row and column each way is
      // drawn, and only the device pixels of the changed ones are kept.
      const k = larger.width / kWidth;
      const from = Math.max(0, firstRow - 1);
      const to = Math.min(kHeight, end + 1);
      const fromX = Math.max(0, x0 - 1);
      const toX = Math.min(kWidth, x1 + 1);
      largerView.drawImage(canvas, x0, firstRow, w, count, x0 * k, firstRow * k, w * k, count * k);
      const scaleX = plan.width / kWidth;
      const scaleY = plan.height / kHeight;
      const x = Math.floor(x0 * scaleX);
      const xEnd = Math.ceil(x1 * scaleX);
      const y = Math.floor(firstRow * scaleY);
      const yEnd = Math.ceil(end * scaleY);
      view.save();
      view.beginPath();
      view.rect(left + x, top + y, xEnd - x, yEnd - y);
      view.clip();
      view.imageSmoothingEnabled = true;
      view.imageSmoothingQuality = 'low';
      view.drawImage(larger, fromX * k, from * k, (toX - fromX) * k, (to - from) * k,
        left + fromX * scaleX, top + from * scaleY, (toX - fromX) * scaleX, (to - from) * scaleY);
      view.restore();
    } else {
      averageRows(firstRow, end);
    }
  }

  // Rows [dirtyFrom, dirtyTo), columns [dirtyLeft, dirtyRight), wait to be drawn at the next
  // display frame: the page draws the scaled picture once a frame, in a task of its own,
  // however often the show puts rows.
  let dirtyFrom = kHeight;
  let dirtyTo = 0;
  let dirtyLeft = kWidth;
  let dirtyRight = 0;
  function drawDirty() {
    const from = dirtyFrom;
    const to = dirtyTo;
    dirtyFrom = kHeight;
    dirtyTo = 0;
    const x0 = dirtyLeft;
    const x1 = dirtyRight;
    dirtyLeft = kWidth;
    dirtyRight = 0;
    if (to > from && x1 > x0) draw(from, to - from, x0, x1);
  }
  function drawSoon(firstRow, count, x, w) {
    if (plan && plan.mode === 'whole') return;
    if (dirtyTo <= dirtyFrom) requestAnimationFrame(drawDirty);
    dirtyFrom = Math.min(dirtyFrom, firstRow);
    dirtyTo = Math.max(dirtyTo, firstRow + count);
    dirtyLeft = Math.min(dirtyLeft, x);
    dirtyRight = Math.max(dirtyRight, x + w);
  }

  // The device rows that cover any of picture rows [firstRow, end), each device pixel the
  // average of the area it covers.
  function averageRows(firstRow, end) {
    let first = 0;
    while (first < rows.length && rows[first].first + rows[first].weights.length <= firstRow) ++first;
    let last = first;
    while (last < rows.length && rows[last].first < end) ++last;
    if (last <= first) return;
    const out = new ImageData(plan.width, last - first);
    const data = out.data;
    const line = new Float64Array(kWidth * 3);
    for (let i = first; i < last; ++i) {
      line.fill(0);
      const span = rows[i];
      span.weights.forEach(function (weight, n) {
        let at = (span.first + n) * kWidth * 4;
        for (let x = 0; x < kWidth; ++x, at += 4) {
          line[x * 3] += pixels[at] * weight;
          line[x * 3 + 1] += pixels[at + 1] * weight;
          line[x * 3 + 2] += pixels[at + 2] * weight;
        }
      });
      let o = (i - first) * plan.width * 4;
      for (let j = 0; j < plan.width; ++j, o += 4) {
        const column = columns[j];
        let r = 0, g = 0, b = 0;
        for (let n = 0; n < column.weights.length; ++n) {
          const w = column.weights[n];
          const c = (column.first + n) * 3;
          r += line[c] * w;
          g += line[c + 1] * w;
          b += line[c + 2] * w;
        }
        data[o] = Math.round(r);
        data[o + 1] = Math.round(g);
        data[o + 2] = Math.round(b);
        data[o + 3] = 255;
      }
    }
    view.putImageData(out, left, top + first);
  }

  // A change of zoom or a move to another screen changes the ratio but not always the size.
  let ratioQuery = null;
  function watchRatio() {
    if (ratioQuery) ratioQuery.removeEventListener('change', onRatio);
    ratioQuery = window.matchMedia('(resolution: ' + (window.devicePixelRatio || 1) + 'dppx)');
    ratioQuery.addEventListener('change', onRatio);
  }
  function onRatio() {
    watchRatio();
    fit();
  }
  watchRatio();
  window.addEventListener('resize', fit);
  document.addEventListener('fullscreenchange', fit);
  // The first fit comes in a task of its own once the page has its first layout: the page's
  // first script and its first frame then stay short, and the stage is black until then
  // anyway. Later changes of size are fitted as they come.
  let fitted = false;
  function refit() {
    if (fitted) {
      fit();
    } else {
      fitted = true;
      setTimeout(fit, 0);
    }
  }
  if (window.ResizeObserver) {
    new ResizeObserver(refit).observe(stage);
  } else {
    refit();
  }

  function toggleFullScreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(function () {});
    } else if (stage.requestFullscreen) {
      stage.requestFullscreen().catch(function () {});
    }
  }
  stage.addEventListener('dblclick', function (event) {
    event.preventDefault();
    toggleFullScreen();
  });

  return {
    canvas: canvas,
    fit: fit,
    // How the picture is shown now: { mode, scale, width, height, note }.
    plan: function () { return plan; },
    scale: function () { return plan ? plan.scale : 0; },
    toggleFullScreen: toggleFullScreen,
    // Rows [firstRow, firstRow + rows) from `heap` at `at`: 640 RGBA colours a row, of which
    // only columns [firstColumn, firstColumn + columns) changed (all when not given). The
    // scaled picture follows at the next display frame, once for all the rows put by then.
    put: function (heap, at, firstRow, count, firstColumn, columns) {
      const x = firstColumn || 0;
      const w = columns === undefined ? kWidth : columns;
      const bytes = new Uint8ClampedArray(heap.buffer, heap.byteOffset + at, kWidth * count * 4);
      context.putImageData(new ImageData(bytes, kWidth, count), 0, firstRow, x, 0, w, count);
      pixels.set(bytes, firstRow * kWidth * 4);
      anything = true;
      drawSoon(firstRow, count, x, w);
    },
    // Downloads the picture as a PNG named after `stem` and the local date and time.
    save: function (stem) {
      canvas.toBlob(function (blob) {
        if (blob) download(blob, stem, '.png');
      }, 'image/png');
    },
  };
}
