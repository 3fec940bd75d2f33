// The playground's macro editors: a plain text field (so typing, undo, paste and screen readers
// work as in any), with its text shown again behind it coloured by kind, line numbers beside it,
// and marks on characters: a failure's place underlined, the command of the step shown lit.
// The coloured copy and the numbers are hidden from screen readers; the field is what they read.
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
  // text, one node for all the lines above and one for all below. Of a long text, what lies
  // beyond the margin is not in the copy at all (an empty block holds the place of the lines
  // above, and one the width of the columns to the left), so that a keystroke in a text of a
  // megabyte lays out no more than one in a short text.
  const kMarginLines = 40;
  const kMarginColumns = 160;
  let lines = [];
  let shown = null;  // {first, last, left, right}: the part coloured
  const kLongText = 20000;  // characters: beyond this, text out of sight is left out of the copy
  let charWidth = 0;  // of the copy's monospace font, measured

  function measureChar() {
    const probe = document.createElement('span');
    probe.textContent = 'M'.repeat(64);
    copy.append(probe);
    charWidth = probe.getBoundingClientRect().width / 64;
    probe.remove();
  }

  // An empty box holding the place of `columns` characters, or of `rows` lines.
  function spacer(columns, rows, lineHeight) {
    const box = document.createElement('span');
    box.className = 'code-space';
    box.style.display = rows ? 'block' : 'inline-block';
    if (rows) box.style.height = rows * lineHeight + 'px';
    else box.style.width = columns * charWidth + 'px';
    return box;
  }

  // The lines and columns in sight, from the field's scroll and size (a monospace font).
  function inSight() {
    const style = getComputedStyle(copy);
    const lineHeight = parseFloat(style.lineHeight) || 20;
    const width = charWidth || (parseFloat(style.fontSize) || 14) * 0.6;
    const first = Math.floor(box.scrollTop / lineHeight);
    const rows = Math.ceil((box.clientHeight || 400) / lineHeight) + 1;
    const left = Math.floor(box.scrollLeft / width);
    const columns = Math.ceil((box.clientWidth || 800) / width) + 1;
    return { first: first, last: first + rows, left: left, right: left + columns,
             lineHeight: lineHeight };
  }

  function colourLine(line, n, left, right) {
    const out = [];
    const long = line.length > kLongText;
    // The characters some mark covers are split out of their pieces.
    const cuts = [];
    for (const kind of Object.keys(marks)) {
      const mark = marks[kind];
      if (mark.line === n) cuts.push([mark.start, Math.max(1, mark.length), kind]);
    }
    const from = Math.max(0, left);
    const to = Math.min(line.length, right);
    if (from > 0) {
      const before = line.slice(0, from);
      // Printable ASCII only has the font's one width: its place is kept by an empty box.
      if (long && charWidth > 0 && /^[\x20-\x7e]*$/.test(before)) out.push(spacer(from, 0));
      else out.push(before);
    }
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
    if (done < line.length && !long) out.push(line.slice(done));
    // A mark past the line's end (the failure at its end) shows as a blank.
    for (const c of cuts) {
      if (c[0] >= line.length) {
        const span = document.createElement('span');
        span.textContent = ' ';
        span.className = 'mark-' + c[2];
        out.push(span);
      }
    }
    return out;
  }

  // The copy anew, coloured where it is in sight.
  function paint() {
    const sight = inSight();
    const first = Math.max(0, sight.first - kMarginLines);
    const last = Math.min(lines.length - 1, sight.last + kMarginLines);
    const left = sight.left - kMarginColumns;
    const right = sight.right + kMarginColumns;
    const nodes = [];
    const long = box.value.length > kLongText;
    if (long && !charWidth) measureChar();
    if (first > 0) {
      if (long) nodes.push(spacer(0, first, sight.lineHeight));
      else nodes.push(lines.slice(0, first).join('\n') + '\n');
    }
    for (let n = first; n <= last; ++n) {
      if (n > first) nodes.push('\n');
      nodes.push(...colourLine(lines[n], n, left, right));
    }
    if (last < lines.length - 1 && !long) nodes.push('\n' + lines.slice(last + 1).join('\n'));
    // A last empty line keeps its height.
    nodes.push(' ');
    copy.replaceChildren(...nodes);
    shown = { first: sight.first, last: sight.last, left: sight.left, right: sight.right };
    follow();
  }

  function render() {
    lines = box.value.split('\n');
    gutter.textContent = lines.map(function (line, n) { return String(n + 1); }).join('\n') + '\n';
    paint();
  }

  function follow() {
    copy.scrollTop = box.scrollTop;
    copy.scrollLeft = box.scrollLeft;
    gutter.scrollTop = box.scrollTop;
  }

  // A scroll past the coloured margin colours the new part in sight.
  function scrolled() {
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
    document.fonts.ready.then(function () {
      if (!charWidth) return;
      measureChar();
      paint();
    });
  }
  box.addEventListener('input', render);
  box.addEventListener('scroll', scrolled);
  if (window.ResizeObserver) new ResizeObserver(scrolled).observe(box);
  render();

  return {
    refresh: render,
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
  };
}
