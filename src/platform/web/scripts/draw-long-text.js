// The editor of a long text. A text field lays out the whole of its text on every keystroke,
// which for a run of a megabyte takes far longer than a frame; so a long text is held here as a
// string, and only the rows in sight are elements: each line one row (no wrapping), placed by
// its number and column in the monospace font, coloured by the editor's own colouring. The
// caret, the selection, keys, the mouse, the clipboard and undo are this module's own; what the
// keyboard types (an input method's composition, a phone's keyboard, dictation) goes into a small
// text field (the sink) that holds only the caret's line round the caret, and is read back from
// there. The sink is what has the focus and what a screen reader reads: it carries the label and
// the caret's line.
//
// parts: {holder, copy, box, label} (the code box, the coloured copy that becomes the view, the
// page's text field that keeps the whole text for the rest of the page, the words that name it);
// colour(line, n, from, to): the nodes of line n's columns from..to; published(): told after
// every change of the text (the box holds it by then).

const kWindow = 256;  // characters of the caret's line on each side of the caret, in the sink
const kProxyFrom = 4096;  // a selection longer than this stands in the sink as one character
const kMarginRows = 4;
const kMarginColumns = 32;
const kMergeMs = 1000;  // typing within this of the last key is undone with it

export function attachLongText(parts, colour, published) {
  const { holder, copy, box } = parts;
  let text = '';
  let starts = [0];  // where each line begins
  let longest = 0;  // the longest line's length
  let anchor = 0;  // the selection: from anchor to head, the caret at head
  let head = 0;
  let goal = null;  // the column Up and Down keep to
  let undone = [];
  let redone = [];
  let charWidth = 8;
  let lineHeight = 20;
  let pad = { left: 6, top: 4, border: 1 };
  let active = false;
  let composing = false;
  let sinkStart = 0;  // the text the sink holds: from sinkStart, sinkText
  let sinkText = '';
  let sinkProxy = false;  // the sink stands for the whole selection
  let dragging = false;

  const sizer = document.createElement('div');
  sizer.className = 'code-sizer';
  const rows = document.createElement('div');
  rows.className = 'code-rows';
  const chosen = document.createElement('div');
  chosen.className = 'code-chosen';
  const caret = document.createElement('div');
  caret.className = 'code-caret';
  const composed = document.createElement('div');
  composed.className = 'code-composed';
  composed.hidden = true;
  const sink = document.createElement('textarea');
  sink.className = 'code-sink';
  sink.setAttribute('wrap', 'off');
  sink.spellcheck = false;
  sink.setAttribute('autocomplete', 'off');
  sink.setAttribute('autocapitalize', 'off');
  sink.setAttribute('autocorrect', 'off');
  sink.setAttribute('aria-multiline', 'true');

  // ---- The text and its lines ----

  function lineOf(at) {
    let low = 0;
    let high = starts.length - 1;
    while (low < high) {
      const middle = (low + high + 1) >> 1;
      if (starts[middle] <= at) low = middle;
      else high = middle - 1;
    }
    return low;
  }
  function lineEnd(n) { return n + 1 < starts.length ? starts[n + 1] - 1 : text.length; }
  function lineText(n) { return text.slice(starts[n], lineEnd(n)); }
  function measureLongest() {
    longest = 0;
    for (let n = 0; n < starts.length; ++n) longest = Math.max(longest, lineEnd(n) - starts[n]);
  }
  function index() {
    starts = [0];
    for (let k = text.indexOf('\n'); k >= 0; k = text.indexOf('\n', k + 1)) starts.push(k + 1);
    measureLongest();
  }
  // The line starts after text from..to became `inserted`.
  function reindex(from, to, inserted) {
    const first = lineOf(from);
    const last = lineOf(to);
    const added = [];
    for (let k = inserted.indexOf('\n'); k >= 0; k = inserted.indexOf('\n', k + 1)) {
      added.push(from + k + 1);
    }
    const delta = inserted.length - (to - from);
    const tail = starts.slice(last + 1);
    for (let i = 0; i < tail.length; ++i) tail[i] += delta;
    starts = starts.slice(0, first + 1).concat(added, tail);
    measureLongest();
  }

  // ---- Changes, undo and redo ----

  // Text from..to becomes `inserted`, the caret after it; `kind` groups typing for undo.
  function replace(from, to, inserted, kind) {
    if (from === to && inserted === '') return;
    const removed = text.slice(from, to);
    const before = [anchor, head];
    text = text.slice(0, from) + inserted + text.slice(to);
    reindex(from, to, inserted);
    anchor = head = from + inserted.length;
    goal = null;
    const last = undone[undone.length - 1];
    const now = Date.now();
    if (kind === 'type' && last && last.kind === 'type' && now - last.time < kMergeMs &&
        last.from + last.inserted.length === from && removed === '') {
      last.inserted += inserted;
      last.after = [anchor, head];
      last.time = now;
    } else {
      undone.push({ from: from, removed: removed, inserted: inserted, before: before,
                    after: [anchor, head], kind: kind, time: now });
    }
    redone = [];
    publish();
  }

  function applyEdit(edit, back) {
    const gone = back ? edit.inserted : edit.removed;
    const put = back ? edit.removed : edit.inserted;
    text = text.slice(0, edit.from) + put + text.slice(edit.from + gone.length);
    reindex(edit.from, edit.from + gone.length, put);
    [anchor, head] = back ? edit.before : edit.after;
    goal = null;
    publish();
  }
  function undo() {
    const edit = undone.pop();
    if (!edit) return;
    redone.push(edit);
    applyEdit(edit, true);
  }
  function redo() {
    const edit = redone.pop();
    if (!edit) return;
    undone.push(edit);
    applyEdit(edit, false);
  }

  // The page's box holds the text too (what the rest of the page reads), the selection with it.
  function publish() {
    box.value = text;
    box.setSelectionRange(Math.min(anchor, head), Math.max(anchor, head));
    show(true);
    published();
  }

  // ---- The sink: the caret's line round the caret ----

  function fillSink() {
    if (composing) return;
    const from = Math.min(anchor, head);
    const to = Math.max(anchor, head);
    if (to - from > kProxyFrom) {
      sinkProxy = true;
      sinkStart = from;
      sinkText = ' ';
      sink.value = ' ';
      sink.setSelectionRange(0, 1);
      return;
    }
    sinkProxy = false;
    const first = lineOf(from);
    const last = lineOf(to);
    // One character before the line and one after, so that a phone's Backspace at the line's
    // start joins it to the line before.
    const start = Math.max(0, Math.max(starts[first], from - kWindow) - 1);
    const end = Math.min(text.length, Math.min(lineEnd(last), to + kWindow) + 1);
    sinkStart = start;
    sinkText = text.slice(start, end);
    if (sink.value !== sinkText) sink.value = sinkText;
    sink.setSelectionRange(from - start, to - start, anchor > head ? 'backward' : 'forward');
  }

  // What the sink holds now, against what it was given: {from, to, inserted} in the text.
  function sinkChange() {
    const now = sink.value;
    if (sinkProxy) return { from: Math.min(anchor, head), to: Math.max(anchor, head), inserted: now };
    let same = 0;
    const shorter = Math.min(now.length, sinkText.length);
    while (same < shorter && now[same] === sinkText[same]) ++same;
    let tail = 0;
    while (tail < shorter - same &&
           now[now.length - 1 - tail] === sinkText[sinkText.length - 1 - tail]) ++tail;
    return { from: sinkStart + same, to: sinkStart + sinkText.length - tail,
             inserted: now.slice(same, now.length - tail) };
  }

  // The change the sink holds, made in the text.
  function readSink(kind) {
    if (!sinkProxy && sink.value === sinkText) return;
    const change = sinkChange();
    replace(change.from, change.to, change.inserted, kind);
  }

  // While an input method composes, what it has so far is shown at its place, underlined, over
  // the text it is to replace; the text changes only when it is done.
  function showComposition() {
    if (!composing) {
      composed.hidden = true;
      return;
    }
    const change = sinkChange();
    const n = lineOf(change.from);
    composed.textContent = change.inserted;
    place(composed, change.from - starts[n], n, undefined, lineHeight);
    composed.hidden = change.inserted === '';
  }

  // ---- The view: the rows in sight ----

  function measure() {
    const style = getComputedStyle(copy);
    lineHeight = parseFloat(style.lineHeight) || 20;
    pad = { left: parseFloat(style.paddingLeft) || 0, top: parseFloat(style.paddingTop) || 0,
            border: parseFloat(style.borderTopWidth) || 0 };
    const probe = document.createElement('span');
    probe.textContent = 'M'.repeat(64);
    rows.append(probe);
    charWidth = probe.getBoundingClientRect().width / 64 || 8;
    probe.remove();
  }

  function place(element, column, row, width, height) {
    element.style.left = pad.left + column * charWidth + 'px';
    element.style.top = pad.top + row * lineHeight + 'px';
    if (width !== undefined) element.style.width = width + 'px';
    if (height !== undefined) element.style.height = height + 'px';
  }

  function inSight() {
    const first = Math.max(0, Math.floor((copy.scrollTop - pad.top) / lineHeight) - kMarginRows);
    const last = Math.min(starts.length - 1,
                          Math.ceil((copy.scrollTop + copy.clientHeight) / lineHeight) + kMarginRows);
    const left = Math.max(0, Math.floor((copy.scrollLeft - pad.left) / charWidth) - kMarginColumns);
    const right = Math.ceil((copy.scrollLeft + copy.clientWidth) / charWidth) + kMarginColumns;
    return { first: first, last: last, left: left, right: right };
  }

  // The caret's place kept in sight.
  function reveal() {
    const n = lineOf(head);
    const x = pad.left + (head - starts[n]) * charWidth;
    const y = pad.top + n * lineHeight;
    if (y < copy.scrollTop) copy.scrollTop = y - pad.top;
    else if (y + lineHeight > copy.scrollTop + copy.clientHeight) {
      copy.scrollTop = y + lineHeight + pad.top - copy.clientHeight;
    }
    if (x < copy.scrollLeft + pad.left) copy.scrollLeft = Math.max(0, x - pad.left - 4 * charWidth);
    else if (x + 2 > copy.scrollLeft + copy.clientWidth - pad.left) {
      copy.scrollLeft = x + pad.left + 4 * charWidth - copy.clientWidth;
    }
  }

  function draw() {
    const sight = inSight();
    const made = [];
    for (let n = sight.first; n <= sight.last; ++n) {
      const line = lineText(n);
      const from = Math.min(sight.left, line.length);
      const row = document.createElement('div');
      row.className = 'code-row';
      place(row, from, n);
      row.append(...colour(line, n, from, Math.min(line.length, sight.right)));
      made.push(row);
    }
    rows.replaceChildren(...made);
    // The selection, row by row, cut to the columns in sight.
    const from = Math.min(anchor, head);
    const to = Math.max(anchor, head);
    const marks = [];
    if (from < to) {
      for (let n = Math.max(sight.first, lineOf(from)); n <= Math.min(sight.last, lineOf(to)); ++n) {
        const start = Math.max(from, starts[n]) - starts[n];
        // A selection that goes on past the line's end takes its line break as a blank.
        const end = Math.min(to, lineEnd(n) + 1) - starts[n];
        const left = Math.max(start, sight.left);
        const right = Math.min(end, sight.right);
        if (right <= left) continue;
        const mark = document.createElement('div');
        place(mark, left, n, (right - left) * charWidth, lineHeight);
        marks.push(mark);
      }
    }
    chosen.replaceChildren(...marks);
    const n = lineOf(head);
    place(caret, head - starts[n], n, undefined, lineHeight);
    // The sink sits at the caret, so that an input method's window opens there.
    const x = copy.offsetLeft + pad.border + pad.left + (head - starts[n]) * charWidth - copy.scrollLeft;
    const y = copy.offsetTop + pad.border + pad.top + n * lineHeight - copy.scrollTop;
    sink.style.left = Math.max(0, Math.min(x, copy.offsetLeft + copy.clientWidth)) + 'px';
    sink.style.top = Math.max(0, Math.min(y, copy.offsetTop + copy.clientHeight)) + 'px';
    parts.gutter(sight.first, sight.last, sight.first * lineHeight - copy.scrollTop);
  }

  function show(caretMoved) {
    if (!active) return;
    sizer.style.width = 2 * pad.left + (longest + 1) * charWidth + 'px';
    sizer.style.height = 2 * pad.top + starts.length * lineHeight + 'px';
    if (caretMoved) {
      reveal();
      fillSink();
    }
    draw();
  }

  // ---- Moves ----

  function select(newAnchor, newHead) {
    anchor = Math.max(0, Math.min(text.length, newAnchor));
    head = Math.max(0, Math.min(text.length, newHead));
    box.setSelectionRange(Math.min(anchor, head), Math.max(anchor, head));
    show(true);
  }
  function moveTo(at, extend) { select(extend ? anchor : at, at); }

  function isWord(c) { return /[0-9A-Za-z_]/.test(c); }
  function wordEdge(at, step) {
    let i = at;
    if (step < 0) {
      while (i > 0 && !isWord(text[i - 1])) --i;
      while (i > 0 && isWord(text[i - 1])) --i;
    } else {
      while (i < text.length && !isWord(text[i])) ++i;
      while (i < text.length && isWord(text[i])) ++i;
    }
    return i;
  }

  function vertical(at, rowsBy) {
    const n = lineOf(at);
    if (goal === null) goal = at - starts[n];
    const target = Math.max(0, Math.min(starts.length - 1, n + rowsBy));
    if (target === n) return rowsBy < 0 ? 0 : text.length;
    return starts[target] + Math.min(goal, lineEnd(target) - starts[target]);
  }

  function pageRows() { return Math.max(1, Math.floor(copy.clientHeight / lineHeight) - 1); }

  // The keys that move, select and edit; what they do not take goes on to the sink.
  function keydown(event) {
    if (composing || event.isComposing || event.keyCode === 229) return;
    const command = event.ctrlKey || event.metaKey;
    const shift = event.shiftKey;
    const key = event.key;
    const from = Math.min(anchor, head);
    const to = Math.max(anchor, head);
    const keepGoal = key === 'ArrowUp' || key === 'ArrowDown' || key === 'PageUp' || key === 'PageDown';
    let done = true;
    if (event.altKey) {
      done = false;
    } else if (command && (key === 'z' || key === 'Z')) {
      if (shift) redo();
      else undo();
    } else if (command && (key === 'y' || key === 'Y')) {
      redo();
    } else if (command && (key === 'a' || key === 'A')) {
      select(0, text.length);
    } else if (key === 'ArrowLeft') {
      const at = event.metaKey ? starts[lineOf(head)] :
        event.ctrlKey ? wordEdge(head, -1) : !shift && from < to ? from : Math.max(0, head - 1);
      moveTo(at, shift);
    } else if (key === 'ArrowRight') {
      const at = event.metaKey ? lineEnd(lineOf(head)) :
        event.ctrlKey ? wordEdge(head, 1) : !shift && from < to ? to : Math.min(text.length, head + 1);
      moveTo(at, shift);
    } else if (key === 'ArrowUp') {
      moveTo(event.metaKey ? 0 : vertical(head, -1), shift);
    } else if (key === 'ArrowDown') {
      moveTo(event.metaKey ? text.length : vertical(head, 1), shift);
    } else if (key === 'PageUp') {
      moveTo(vertical(head, -pageRows()), shift);
    } else if (key === 'PageDown') {
      moveTo(vertical(head, pageRows()), shift);
    } else if (key === 'Home') {
      moveTo(command ? 0 : starts[lineOf(head)], shift);
    } else if (key === 'End') {
      moveTo(command ? text.length : lineEnd(lineOf(head)), shift);
    } else if (key === 'Backspace' && !event.metaKey) {
      if (from < to) replace(from, to, '', 'delete');
      else if (head > 0) replace(event.ctrlKey ? wordEdge(head, -1) : head - 1, head, '', 'delete');
    } else if (key === 'Delete' && !event.metaKey) {
      if (from < to) replace(from, to, '', 'delete');
      else if (head < text.length) {
        replace(head, event.ctrlKey ? wordEdge(head, 1) : head + 1, '', 'delete');
      }
    } else {
      done = false;
    }
    if (!keepGoal && done) goal = null;
    if (done) event.preventDefault();
  }

  function beforeinput(event) {
    if (event.inputType === 'historyUndo') {
      event.preventDefault();
      undo();
    } else if (event.inputType === 'historyRedo') {
      event.preventDefault();
      redo();
    }
  }

  function input(event) {
    if (composing || event.isComposing) {
      showComposition();
      return;
    }
    const single = event.inputType === 'insertText' && event.data && event.data.length === 1;
    readSink(single ? 'type' : 'input');
  }

  // ---- The clipboard ----

  function selected() { return text.slice(Math.min(anchor, head), Math.max(anchor, head)); }
  function copied(event) {
    if (anchor === head) return;
    event.preventDefault();
    event.clipboardData.setData('text/plain', selected());
  }
  function cut(event) {
    if (anchor === head) return;
    copied(event);
    replace(Math.min(anchor, head), Math.max(anchor, head), '', 'cut');
  }
  function pasted(event) {
    event.preventDefault();
    const words = event.clipboardData.getData('text/plain').replace(/\r\n?/g, '\n');
    replace(Math.min(anchor, head), Math.max(anchor, head), words, 'paste');
  }

  // ---- The mouse ----

  function atPoint(clientX, clientY) {
    const frame = copy.getBoundingClientRect();
    const x = clientX - frame.left - pad.border - pad.left + copy.scrollLeft;
    const y = clientY - frame.top - pad.border - pad.top + copy.scrollTop;
    const n = Math.max(0, Math.min(starts.length - 1, Math.floor(y / lineHeight)));
    const column = Math.max(0, Math.round(x / charWidth));
    return starts[n] + Math.min(column, lineEnd(n) - starts[n]);
  }

  function mousedown(event) {
    if (event.button !== 0) return;
    // The scroll bars are the view's own.
    const frame = copy.getBoundingClientRect();
    if (event.clientX - frame.left - copy.clientLeft > copy.clientWidth ||
        event.clientY - frame.top - copy.clientTop > copy.clientHeight) return;
    event.preventDefault();
    sink.focus({ preventScroll: true });
    const at = atPoint(event.clientX, event.clientY);
    if (event.detail === 2) {
      let start = at;
      let end = at;
      while (start > 0 && isWord(text[start - 1])) --start;
      while (end < text.length && isWord(text[end])) ++end;
      select(start, end);
      return;
    }
    if (event.detail >= 3) {
      const n = lineOf(at);
      select(starts[n], lineEnd(n));
      return;
    }
    moveTo(at, event.shiftKey);
    dragging = true;
  }
  function mousemove(event) {
    if (!dragging) return;
    moveTo(atPoint(event.clientX, event.clientY), true);
  }
  function mouseup() { dragging = false; }

  sink.addEventListener('keydown', keydown);
  sink.addEventListener('beforeinput', beforeinput);
  sink.addEventListener('input', input);
  sink.addEventListener('compositionstart', function () { composing = true; });
  sink.addEventListener('compositionend', function () {
    composing = false;
    showComposition();
    readSink('input');
  });
  sink.addEventListener('copy', copied);
  sink.addEventListener('cut', cut);
  sink.addEventListener('paste', pasted);
  sink.addEventListener('focus', function () { holder.classList.add('focused'); });
  sink.addEventListener('blur', function () {
    holder.classList.remove('focused');
    dragging = false;
  });
  copy.addEventListener('mousedown', mousedown);
  document.addEventListener('mousemove', mousemove);
  document.addEventListener('mouseup', mouseup);
  copy.addEventListener('scroll', function () { if (active) draw(); });
  if (window.ResizeObserver) new ResizeObserver(function () { if (active) draw(); }).observe(copy);

  return {
    get active() { return active; },
    // Takes over from the box: its text, selection and scroll; `undoTo` the text before the
    // change that made it long, so that undo takes that change back.
    start: function (undoTo) {
      const focused = document.activeElement === box;
      const scroll = [box.scrollTop, box.scrollLeft];
      holder.style.height = holder.offsetHeight + 'px';
      active = true;
      holder.classList.add('long');
      copy.replaceChildren(sizer, chosen, rows, composed, caret);
      sink.setAttribute('aria-label', parts.label());
      holder.append(sink);
      measure();
      text = box.value;
      index();
      undone = [];
      redone = [];
      if (undoTo !== undefined && undoTo !== text) {
        let same = 0;
        while (same < undoTo.length && same < text.length && undoTo[same] === text[same]) ++same;
        let tail = 0;
        while (tail < undoTo.length - same && tail < text.length - same &&
               undoTo[undoTo.length - 1 - tail] === text[text.length - 1 - tail]) ++tail;
        undone.push({ from: same, removed: undoTo.slice(same, undoTo.length - tail),
                      inserted: text.slice(same, text.length - tail),
                      before: [same, same], after: [box.selectionStart, box.selectionEnd],
                      kind: 'input', time: 0 });
      }
      anchor = box.selectionStart;
      head = box.selectionEnd;
      copy.scrollTop = scroll[0];
      copy.scrollLeft = scroll[1];
      show(false);
      fillSink();
      if (focused) sink.focus({ preventScroll: true });
    },
    // Gives the text back to the box (a short text put in its place).
    stop: function () {
      if (!active) return;
      const focused = document.activeElement === sink;
      active = false;
      holder.classList.remove('long', 'focused');
      holder.style.height = '';
      sink.remove();
      copy.replaceChildren();
      text = '';
      starts = [0];
      undone = [];
      redone = [];
      if (focused) box.focus({ preventScroll: true });
    },
    // The box was changed from outside (an insert at its selection, a new text): the change
    // taken in as an edit of its own.
    taken: function () {
      const now = box.value;
      if (now === text) return;
      let same = 0;
      const shorter = Math.min(now.length, text.length);
      while (same < shorter && now[same] === text[same]) ++same;
      let tail = 0;
      while (tail < shorter - same && now[now.length - 1 - tail] === text[text.length - 1 - tail]) {
        ++tail;
      }
      const caretAt = box.selectionEnd;
      const removed = text.slice(same, text.length - tail);
      const inserted = now.slice(same, now.length - tail);
      undone.push({ from: same, removed: removed, inserted: inserted, before: [anchor, head],
                    after: [caretAt, caretAt], kind: 'input', time: 0 });
      redone = [];
      text = now;
      reindex(same, same + removed.length, inserted);
      anchor = head = caretAt;
      show(true);
    },
    redraw: function () { if (active) draw(); },
    remeasure: function () {
      if (!active) return;
      measure();
      show(false);
    },
    select: function (from, to) {
      sink.focus({ preventScroll: true });
      select(from, to);
    },
    focus: function () { sink.focus({ preventScroll: true }); },
  };
}
