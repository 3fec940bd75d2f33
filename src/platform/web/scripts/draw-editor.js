// The playground's macro editors: a plain text field (so typing, undo, paste and screen readers
// work as in any), with its text shown again behind it coloured by kind, line numbers beside it,
// and marks on characters: a failure's place underlined, the command of the step shown lit.
// The coloured copy and the numbers are hidden from screen readers; the field is what they read.
// A long text (a link of a megabyte) is edited by the long-text editor in the field's place,
// which lays out only the rows in sight; the field keeps the whole text for the rest of the page.
import { attachLongText } from './draw-long-text.js';

// The kinds of the macro language's pieces, as class names of the coloured copy.
const kLetterKinds = {
  U: 'move', D: 'move', L: 'move', R: 'move', E: 'move', F: 'move', G: 'move', H: 'move',
  M: 'move', B: 'prefix', N: 'prefix', C: 'colour', S: 'colour', A: 'turn', P: 'paint',
  X: 'call', '=': 'call',
};

// The pieces of one line: [kind, start, length], kind null for plain text (blanks, commas,
// semicolons). With `named`, the line is NAME=TEXT and the name is a piece of its own. Only the
// pieces from `from` up to `to` when given (a long line's part in sight).
export function pieces(line, named, from, to) {
  const out = [];
  let i = from || 0;
  const end = to === undefined ? line.length : Math.min(to, line.length);
  if (named) {
    const equals = line.indexOf('=');
    if (equals >= 0 && i <= equals) {
      out.push(['name', 0, equals + 1]);
      i = equals + 1;
    }
  }
  while (i < end) {
    const c = line[i];
    const upper = c.toUpperCase();
    let kind = 'other';
    let length = 1;
    if (c === '{') {
      const close = line.indexOf('}', i + 1);
      if (close >= 0) {
        kind = 'call';
        length = close - i + 1;
      }
    } else if (c >= '0' && c <= '9') {
      kind = 'number';
      while (i + length < line.length && /[0-9.]/.test(line[i + length])) ++length;
    } else if (c === '+' || c === '-') {
      kind = 'number';
    } else if (upper === 'T' && (line[i + 1] || '').toUpperCase() === 'A') {
      kind = 'turn';
      length = 2;
    } else if (kLetterKinds[upper]) {
      kind = kLetterKinds[upper];
    } else if (c === ' ' || c === ',' || c === ';' || c === '\t') {
      kind = null;
    }
    out.push([kind, i, length]);
    i += length;
  }
  return out;
}

export function attach(box, options) {
  const named = Boolean(options && options.named);
  box.setAttribute('wrap', 'off');
  const field = document.createElement('div');
  field.className = 'code-field';
  const gutter = document.createElement('pre');
  gutter.className = 'code-lines';
  gutter.setAttribute('aria-hidden', 'true');
  const copy = document.createElement('pre');
  copy.className = 'code-colours';
  copy.setAttribute('aria-hidden', 'true');
  const holder = document.createElement('div');
  holder.className = 'code-box';
  box.replaceWith(field);
  holder.append(copy, box);
  field.append(gutter, holder);

  const marks = {};  // kind -> {line, start, length}
  // Only what is in sight is coloured, and a margin round it: the rest of the copy is plain
  // text, one node for all the lines above and one for all below.
  const kMarginLines = 40;
  const kMarginColumns = 160;
  // Characters: a longer text is edited by the long-text editor.
  const kLongText = 20000;
  let lines = [];
  let shown = null;  // {first, last, left, right}: the part coloured
  let lastValue = '';  // the field's text as the last input left it
  let publishing = false;

  // The nodes of line n from column `from` to `to`, coloured, the marks on it cut out; with
  // `whole`, the rest of the line as plain text before and after.
  function colourLine(line, n, from, to, whole) {
    const out = [];
    // The characters some mark covers are split out of their pieces.
    const cuts = [];
    for (const kind of Object.keys(marks)) {
      const mark = marks[kind];
      if (mark.line === n) cuts.push([mark.start, Math.max(1, mark.length), kind]);
    }
    from = Math.max(0, from);
    to = Math.min(line.length, to);
    if (from > 0 && whole) out.push(line.slice(0, from));
    let done = from;
    for (const [kind, start, length] of pieces(line, named, from, to)) {
      let at = Math.max(start, done);
      const stop = Math.min(start + length, Math.max(to, done));
      while (at < stop) {
        const cut = cuts.find(function (c) { return at >= c[0] && at < c[0] + c[1]; });
        const next = cuts.filter(function (c) { return c[0] > at; })
            .reduce(function (low, c) { return Math.min(low, c[0]); }, stop);
        const end = cut ? Math.min(stop, cut[0] + cut[1]) : Math.min(next, stop);
        const span = document.createElement('span');
        span.textContent = line.slice(at, end);
        const classes = [];
        if (kind) classes.push('k-' + kind);
        if (cut) classes.push('mark-' + cut[2]);
        span.className = classes.join(' ');
        out.push(span);
        at = end;
      }
      done = Math.max(done, stop);
    }
    if (done < line.length && whole) out.push(line.slice(done));
    // A mark past the line's end (the failure at its end) shows as a blank.
    for (const c of cuts) {
      if (c[0] >= line.length && (whole || to >= line.length)) {
        const span = document.createElement('span');
        span.textContent = ' ';
        span.className = 'mark-' + c[2];
        out.push(span);
      }
    }
    return out;
  }

  const long = attachLongText({
    holder: holder, copy: copy, box: box,
    label: function () {
      const label = document.querySelector('label[for="' + box.id + '"]');
      return label ? label.textContent.replace(/\s+/g, ' ').trim() : box.id;
    },
    // The numbers of the rows first..last, `offset` px down from the gutter's top row.
    gutter: function (first, last, offset) {
      const numbers = document.createElement('div');
      numbers.style.transform = 'translateY(' + offset + 'px)';
      const words = [];
      for (let n = first; n <= last; ++n) words.push(String(n + 1));
      numbers.textContent = words.join('\n');
      gutter.scrollTop = 0;
      gutter.replaceChildren(numbers);
    },
  }, function (line, n, from, to) { return colourLine(line, n, from, to, false); }, function () {
    publishing = true;
    box.dispatchEvent(new Event('input', { bubbles: true }));
    publishing = false;
  });

  // The lines and columns in sight, from the field's scroll and size (a monospace font).
  function inSight() {
    const style = getComputedStyle(copy);
    const lineHeight = parseFloat(style.lineHeight) || 20;
    const width = (parseFloat(style.fontSize) || 14) * 0.6;
    const first = Math.floor(box.scrollTop / lineHeight);
    const rows = Math.ceil((box.clientHeight || 400) / lineHeight) + 1;
    const left = Math.floor(box.scrollLeft / width);
    const columns = Math.ceil((box.clientWidth || 800) / width) + 1;
    return { first: first, last: first + rows, left: left, right: left + columns };
  }

  // The copy anew, coloured where it is in sight.
  function paint() {
    if (long.active) {
      long.redraw();
      return;
    }
    const sight = inSight();
    const first = Math.max(0, sight.first - kMarginLines);
    const last = Math.min(lines.length - 1, sight.last + kMarginLines);
    const left = sight.left - kMarginColumns;
    const right = sight.right + kMarginColumns;
    const nodes = [];
    if (first > 0) nodes.push(lines.slice(0, first).join('\n') + '\n');
    for (let n = first; n <= last; ++n) {
      if (n > first) nodes.push('\n');
      nodes.push(...colourLine(lines[n], n, left, right, true));
    }
    if (last < lines.length - 1) nodes.push('\n' + lines.slice(last + 1).join('\n'));
    // A last empty line keeps its height.
    nodes.push(' ');
    copy.replaceChildren(...nodes);
    shown = { first: sight.first, last: sight.last, left: sight.left, right: sight.right };
    follow();
  }

  function renderShort() {
    lastValue = box.value;
    lines = box.value.split('\n');
    gutter.textContent = lines.map(function (line, n) { return String(n + 1); }).join('\n') + '\n';
    paint();
  }

  // An input in the field (typed, or put there by the page): a text grown long goes to the
  // long-text editor, which can undo the change that made it long.
  function changed() {
    if (publishing) return;
    if (long.active) long.taken();
    else if (box.value.length > kLongText) long.start(lastValue);
    else renderShort();
  }

  // A new text (a link opened): short or long afresh, nothing to undo.
  function refresh() {
    long.stop();
    if (box.value.length > kLongText) long.start();
    else renderShort();
  }

  function follow() {
    copy.scrollTop = box.scrollTop;
    copy.scrollLeft = box.scrollLeft;
    gutter.scrollTop = box.scrollTop;
  }

  // A scroll past the coloured margin colours the new part in sight.
  function scrolled() {
    if (long.active) return;
    follow();
    if (!shown) return;
    const sight = inSight();
    if (Math.abs(sight.first - shown.first) > kMarginLines / 2 ||
        Math.abs(sight.left - shown.left) > kMarginColumns / 2) {
      paint();
    }
  }

  // The font that arrives late changes the width of its characters.
  if (document.fonts && document.fonts.ready) {
    document.fonts.ready.then(function () { long.remeasure(); });
  }
  box.addEventListener('input', changed);
  box.addEventListener('scroll', scrolled);
  // The label of a field out of the page gives the focus to the editor in its place.
  const label = box.id ? document.querySelector('label[for="' + box.id + '"]') : null;
  if (label) {
    label.addEventListener('click', function (event) {
      if (!long.active) return;
      event.preventDefault();
      long.focus();
    });
  }
  if (window.ResizeObserver) new ResizeObserver(scrolled).observe(box);
  refresh();

  return {
    refresh: refresh,
    // Marks `length` characters from `start` in line `line` as `kind` ('fault', 'step').
    // The text is as the last input left it: only the colours change.
    mark: function (kind, line, start, length) {
      const old = marks[kind];
      if (old && old.line === line && old.start === start && old.length === length) return;
      marks[kind] = { line: line, start: start, length: length };
      paint();
    },
    clear: function (kind) {
      if (!marks[kind]) return;
      delete marks[kind];
      paint();
    },
    // Selects characters from..to of the whole text, and takes the focus.
    select: function (from, to) {
      if (long.active) {
        long.select(from, to);
        return;
      }
      box.focus();
      box.setSelectionRange(from, to);
    },
  };
}
