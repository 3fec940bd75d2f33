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
// semicolons). With `named`, the line is NAME=TEXT and the name is a piece of its own.
export function pieces(line, named) {
  const out = [];
  let i = 0;
  if (named) {
    const equals = line.indexOf('=');
    if (equals >= 0) {
      out.push(['name', 0, equals + 1]);
      i = equals + 1;
    }
  }
  while (i < line.length) {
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

  function render() {
    const lines = box.value.split('\n');
    copy.replaceChildren();
    lines.forEach(function (line, n) {
      if (n > 0) copy.append('\n');
      // The characters some mark covers are split out of their pieces.
      const cuts = [];
      for (const kind of Object.keys(marks)) {
        const mark = marks[kind];
        if (mark.line === n) cuts.push([mark.start, Math.max(1, mark.length), kind]);
      }
      for (const [kind, start, length] of pieces(line, named)) {
        let at = start;
        while (at < start + length) {
          const cut = cuts.find(function (c) { return at >= c[0] && at < c[0] + c[1]; });
          const next = cuts.filter(function (c) { return c[0] > at; })
              .reduce(function (low, c) { return Math.min(low, c[0]); }, start + length);
          const end = cut ? Math.min(start + length, cut[0] + cut[1]) : Math.min(next, start + length);
          const span = document.createElement('span');
          span.textContent = line.slice(at, end);
          const classes = [];
          if (kind) classes.push('k-' + kind);
          if (cut) classes.push('mark-' + cut[2]);
          span.className = classes.join(' ');
          copy.append(span);
          at = end;
        }
      }
      // A mark past the line's end (the failure at its end) shows as a blank.
      for (const c of cuts) {
        if (c[0] >= line.length) {
          const span = document.createElement('span');
          span.textContent = ' ';
          span.className = 'mark-' + c[2];
          copy.append(span);
        }
      }
    });
    // A last empty line keeps its height.
    copy.append(' ');
    gutter.textContent = lines.map(function (line, n) { return String(n + 1); }).join('\n') + '\n';
    follow();
  }

  function follow() {
    copy.scrollTop = box.scrollTop;
    copy.scrollLeft = box.scrollLeft;
    gutter.scrollTop = box.scrollTop;
  }

  box.addEventListener('input', render);
  box.addEventListener('scroll', follow);
  if (window.ResizeObserver) new ResizeObserver(follow).observe(box);
  render();

  return {
    refresh: render,
    // Marks `length` characters from `start` in line `line` as `kind` ('fault', 'step').
    mark: function (kind, line, start, length) {
      marks[kind] = { line: line, start: start, length: length };
      render();
    },
    clear: function (kind) {
      if (!marks[kind]) return;
      delete marks[kind];
      render();
    },
  };
}
