// The playground's worker, after the draw module: one request at a time through the draw
// runner, the result and the picture posted back; also the chart of the stroke font's glyphs.
// Messages in: {type: 'run', id, request}, {type: 'png' or 'gif', id, request, factor}, {type:
// 'thumbs', id, requests} and {type: 'chart', id}. Out: {type: 'result', id, report, rgba}, {type: 'file',
// id, bytes} (after {type: 'progress', id, percent} now and then for a 'gif'; {type: 'failed',
// id, problem} in its place when it cannot be made), {type: 'thumbs', id, width, height, pictures: [{report, rgba}]} and {type:
// 'chart', id, width, height, cells: [{code, rgba}]}.
(function () {
  const kWidth = 640;
  const kHeight = 480;
  const kTextFields = ['text', 'position', 'colour', 'scale', 'angle'];
  const waiting = [];

  // Hands `text` to `call(at, length)` as UTF-8 bytes on the module's heap.
  function withBytes(text, call) {
    const size = lengthBytesUTF8(text);
    const at = _malloc(size + 1);
    stringToUTF8(text, at, size + 1);
    try {
      call(at, size);
    } finally {
      _free(at);
    }
  }

  function withPath(path, call) {
    let out;
    withBytes(path, function (at) { out = call(at); });
    return out;
  }

  // Hands the request to the module, field by field.
  function fill(request) {
    _karvellon_draw_reset();
    for (const text of request.strings) withBytes(text, _karvellon_draw_add_string);
    for (const text of request.runs) withBytes(text, _karvellon_draw_add_run);
    if (request.withText) {
      kTextFields.forEach(function (name, field) {
        withBytes(request[name], function (at, size) {
          _karvellon_draw_set_text_field(field, at, size);
        });
      });
    }
    if (request.workLimit) _karvellon_draw_set_work_limit(request.workLimit);
    // Only the first `steps` steps when the request gives a count.
    if (typeof request.steps === 'number') _karvellon_draw_set_steps(request.steps);
  }

  function run(request) {
    fill(request);
    const report = JSON.parse(UTF8ToString(_karvellon_draw_run()));
    const at = _karvellon_draw_rgba();
    return { report: report, rgba: HEAPU8.slice(at, at + kWidth * kHeight * 4) };
  }

  // Every glyph at scale 4 (a unit a pixel) from the same pen, cut out by the box that holds
  // them all, so that the cells line up on the baseline.
  function chart() {
    const penX = 100;
    const penY = 100;
    const pictures = [];
    let left = kWidth, right = 0, top = kHeight, bottom = 0;
    for (let code = 32; code <= 122; ++code) {
      const picture = run({
        strings: [], runs: [], withText: true, text: String.fromCharCode(code),
        position: 'BM' + penX + ',' + penY, colour: '', scale: 'S4', angle: ' 0',
      }).rgba;
      const words = new Uint32Array(picture.buffer);
      const background = words[0];  // far from the glyph, so black
      // Glyphs stay within 20 units above the baseline, a few below and 20 to the right.
      for (let y = penY - 40; y < penY + 20; ++y) {
        for (let x = penX - 20; x < penX + 40; ++x) {
          if (words[y * kWidth + x] !== background) {
            left = Math.min(left, x);
            right = Math.max(right, x);
            top = Math.min(top, y);
            bottom = Math.max(bottom, y);
          }
        }
      }
      pictures.push({ code: code, words: words });
    }
    const margin = 2;
    left = Math.min(left, penX) - margin;
    top -= margin;
    const width = right + margin + 1 - left;
    const height = bottom + margin + 1 - top;
    const cells = pictures.map(function (picture) {
      const cell = new Uint32Array(width * height);
      for (let y = 0; y < height; ++y) {
        cell.set(picture.words.subarray((top + y) * kWidth + left, (top + y) * kWidth + left + width),
                 y * width);
      }
      return { code: picture.code, rgba: cell.buffer };
    });
    return { width: width, height: height, cells: cells };
  }

  // A request at a step: its picture and report there, with the steps of the whole request
  // ("total") and where the step's command is ("command"). The module keeps the request's steps
  // from its first step on, so that a move of the scrubber draws no step again.
  function runStep(request) {
    if (typeof request.steps !== 'number') return run(request);
    fill(request);
    const report = JSON.parse(UTF8ToString(_karvellon_draw_step(request.steps)));
    const at = _karvellon_draw_rgba();
    return { report: report, rgba: HEAPU8.slice(at, at + kWidth * kHeight * 4) };
  }

  // The request's picture as a file made by the native tool's own writer: its bytes.
  function saved(write, path) {
    const problem = write();
    if (problem !== '') throw new Error(problem);
    const bytes = FS.readFile(path);
    FS.unlink(path);
    return bytes;
  }

  // A picture a quarter the size each way, each pixel the average of the four by four it
  // stands for, so that no thin stroke vanishes from a small picture.
  function quarter(rgba) {
    const width = kWidth / 4;
    const height = kHeight / 4;
    const out = new Uint8ClampedArray(width * height * 4);
    for (let y = 0; y < height; ++y) {
      for (let x = 0; x < width; ++x) {
        for (let k = 0; k < 4; ++k) {
          let sum = 0;
          for (let dy = 0; dy < 4; ++dy) {
            const row = ((y * 4 + dy) * kWidth + x * 4) * 4 + k;
            sum += rgba[row] + rgba[row + 4] + rgba[row + 8] + rgba[row + 12];
          }
          out[(y * width + x) * 4 + k] = Math.round(sum / 16);
        }
      }
    }
    return out;
  }

  function savePicture(message) {
    run(message.request);
    return saved(function () {
      return withPath('/picture.png', function (at) {
        return UTF8ToString(_karvellon_draw_save_png(at, message.factor));
      });
    }, '/picture.png');
  }

  function saveAnimation(message) {
    fill(message.request);
    // The share done, in whole percent, while the frames are taken.
    self.karvellonDrawProgress = function (percent) {
      postMessage({ type: 'progress', id: message.id, percent: percent });
    };
    return saved(function () {
      return withPath('/drawing.gif', function (at) {
        return UTF8ToString(_karvellon_draw_save_gif(at, message.factor));
      });
    }, '/drawing.gif');
  }

  function handle(message) {
    if (message.type === 'run') {
      const result = runStep(message.request);
      postMessage({ type: 'result', id: message.id, report: result.report, rgba: result.rgba.buffer },
                  [result.rgba.buffer]);
    } else if (message.type === 'png' || message.type === 'gif') {
      // A file that cannot be made is told in words ({type: 'failed', id, problem}).
      try {
        const bytes = message.type === 'png' ? savePicture(message) : saveAnimation(message);
        postMessage({ type: 'file', id: message.id, bytes: bytes.buffer }, [bytes.buffer]);
      } catch (error) {
        postMessage({ type: 'failed', id: message.id, problem: error.message });
      }
    } else if (message.type === 'thumbs') {
      const pictures = message.requests.map(function (request) {
        const result = run(request);
        return { report: result.report, rgba: quarter(result.rgba).buffer };
      });
      postMessage({ type: 'thumbs', id: message.id, width: kWidth / 4, height: kHeight / 4,
                    pictures: pictures }, pictures.map(function (p) { return p.rgba; }));
    } else if (message.type === 'chart') {
      const result = chart();
      postMessage({ type: 'chart', id: message.id, width: result.width, height: result.height,
                    cells: result.cells }, result.cells.map(function (cell) { return cell.rgba; }));
    }
  }

  self.karvellonDrawStart = function () {
    postMessage({ type: 'ready' });
    while (waiting.length > 0) handle(waiting.shift());
  };
  self.onmessage = function (event) {
    if (event.data && event.data.type === 'module') return;  // the module's code, taken above
    if (self.karvellonDrawReady) {
      handle(event.data);
    } else {
      waiting.push(event.data);
    }
  };
  if (self.karvellonDrawReady) self.karvellonDrawStart();
})();
