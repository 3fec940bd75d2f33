// The playground's scrubber, under the picture: a range over the request's steps, one step back
// and on, play and pause at a chosen speed, where the pen is and which command the step ran,
// and the pen marked over the picture (never in it). The page runs the steps; this only asks.
// elements: {range, back, on, play, speed, info, mark, canvas}; choose(step or null for the
// end) asks the page for a step; ready() says whether the page shows what it was last asked.
export function attach(elements, choose, ready) {
  // speed: a choice of steps a second, in the page's own options.
  const { range, back, on, play, speed, info, mark, canvas } = elements;
  let total = 0;
  let shown = 0;
  let playing = false;
  let started = 0;  // when play began (ms) and from which step
  let startStep = 0;

  function ask(step) {
    const clamped = Math.max(0, Math.min(total, step));
    choose(clamped >= total ? null : clamped);
  }

  function setPlaying(on) {
    playing = on;
    play.textContent = on ? 'Pause' : 'Play';
    play.setAttribute('aria-pressed', on ? 'true' : 'false');
    if (on) {
      if (shown >= total) {
        shown = 0;
        ask(0);
      }
      started = performance.now();
      startStep = shown;
      requestAnimationFrame(tick);
    }
  }

  // While playing: the step that the speed has reached by now, asked for when the page
  // has shown the last one (a slow picture plays slower, it never queues up).
  function tick(now) {
    if (!playing) return;
    if (ready()) {
      const due = startStep + Math.floor((now - started) / 1000 * Number(speed.value));
      if (shown >= total) {
        setPlaying(false);
        return;
      }
      if (due > shown) ask(Math.min(total, due));
    }
    requestAnimationFrame(tick);
  }

  range.addEventListener('input', function () {
    setPlaying(false);
    ask(Number(range.value));
  });
  back.addEventListener('click', function () {
    setPlaying(false);
    ask(shown - 1);
  });
  on.addEventListener('click', function () {
    setPlaying(false);
    ask(shown + 1);
  });
  play.addEventListener('click', function () { setPlaying(!playing); });
  speed.addEventListener('change', function () {
    started = performance.now();
    startStep = shown;
  });

  // The pen's mark over the canvas, where pixel (x, y) is shown.
  function placeMark(pen) {
    if (!pen) {
      mark.hidden = true;
      return;
    }
    // The canvas is placed by a transform: its box as shown, from the stage's corner.
    const picture = canvas.getBoundingClientRect();
    const stage = mark.parentElement.getBoundingClientRect();
    const width = picture.width / 640;
    const height = picture.height / 480;
    mark.style.left = picture.left - stage.left + (pen[0] + 0.5) * width + 'px';
    mark.style.top = picture.top - stage.top + (pen[1] + 0.5) * height + 'px';
    mark.hidden = pen[0] < 0 || pen[1] < 0 || pen[0] >= 640 || pen[1] >= 480;
  }
  let lastPen = null;
  if (window.ResizeObserver) new ResizeObserver(function () { placeMark(lastPen); }).observe(canvas);

  return {
    // What the page shows now: step `step` of `total`, the pen, the command's words.
    show: function (step, steps, pen, command, marked) {
      total = steps;
      shown = step;
      range.max = String(total);
      range.value = String(step);
      range.setAttribute('aria-valuetext', 'step ' + step + ' of ' + total);
      back.disabled = step <= 0;
      on.disabled = step >= total;
      info.textContent = 'Step ' + step.toLocaleString('en') + ' of ' +
          total.toLocaleString('en') + (command ? ': ' + command : '') +
          (pen ? ', pen at ' + pen[0] + ',' + pen[1] : '');
      lastPen = marked ? pen : null;
      placeMark(lastPen);
      if (playing && step >= total) setPlaying(false);
    },
    // Nothing to step through (a bad request).
    none: function () {
      setPlaying(false);
      total = 0;
      shown = 0;
      range.max = '0';
      range.value = '0';
      back.disabled = true;
      on.disabled = true;
      info.textContent = '';
      lastPen = null;
      placeMark(null);
    },
    playing: function () { return playing; },
    stop: function () { setPlaying(false); },
  };
}
