// What a run gave, in words: the message (where a failure is, down to the character, with a
// button that selects it), the JSON line, the work done, and a problem that stopped a run.
import { characterAt, placeOf } from './draw-sites.js';
import { learnerWords } from './draw-teach.js';

// The name a box goes by on the page: the words of its label, less the hint.
function boxName(box) {
  const label = document.querySelector('label[for="' + box.id + '"]');
  return label ? label.firstChild.textContent.trim() : box.id;
}

// Through the box's editor where it has one (which may hold a long text in the box's place).
function selectIn(box, editor, line, index, length) {
  const lines = box.value.split('\n');
  let start = 0;
  for (let i = 0; i < line && i < lines.length; ++i) start += lines[i].length + 1;
  if (editor) {
    editor.select(start + index, start + index + length);
    return;
  }
  box.focus();
  box.setSelectionRange(start + index, start + index + length);
}

// A run or string with a caret under the character at `index`: of a long one, only the part
// round that character (a megabyte of text under the message would take long to lay out).
const kPointerSpan = 60;
function pointed(text, index) {
  const from = Math.max(0, index - kPointerSpan);
  const to = Math.min(text.length, index + kPointerSpan);
  const before = from > 0 ? '\u2026' : '';
  const after = to < text.length ? '\u2026' : '';
  return before + text.slice(from, to) + after + '\n' + ' '.repeat(before.length + index - from) + '^';
}

// out: {message, pointer, result, status}, the elements it writes; boxes and editors as
// attachFields has them; forget() is called when a problem leaves no steps to show.
export function attachReport(out, boxes, editors, forget) {
  function show(state, report, problem) {
    for (const editor of editors.values()) editor.clear('fault');
    out.message.replaceChildren();
    out.pointer.hidden = true;
    out.message.className = problem ? 'bad' : report.end;
    if (problem) {
      forget();
      for (const editor of editors.values()) editor.clear('step');
      out.message.textContent = problem;
      out.result.textContent = '';
      out.status.textContent = '';
      return;
    }
    out.result.textContent = report.line || '';
    out.status.textContent = 'work: ' + report.work.toLocaleString('en') + ' of ' +
        report.workLimit.toLocaleString('en') + ' units of work';
    if (report.end === 'ran') {
      out.message.textContent = 'Ran to the end.';
      return;
    }
    const where = placeOf(boxes, state, report.site);
    const parts = [];
    const pointers = [];  // {box, line, index, text}: the argument's character, then the string's
    if (where) {
      let words = where.words;
      if (report.site.character !== null) {
        const index = characterAt(where.text, report.site.character);
        words += ', character ' + (index + 1);
        pointers.push({ box: where.box, line: where.line, index: index, text: where.text });
      }
      parts.push(words);
    }
    if (report.site.inString !== null) {
      const string = state.strings[report.site.inString];
      let words = 'in string ' + string.slice(0, string.indexOf('='));
      if (report.site.inStringCharacter !== null) {
        const index = characterAt(string, report.site.inStringCharacter);
        words += ', character ' + (index + 1);
        pointers.push({ box: boxes.strings, line: state.stringLines[report.site.inString],
                        index: index, text: string });
      }
      parts.push(words);
    }
    let what = report.message;
    if (report.end === 'limit') {
      what = 'stopped at the work limit of ' + report.workLimit.toLocaleString('en') +
          ' units of work (a larger Work limit lets it go on)';
    } else if (report.end === 'bad') {
      what = report.message + ' (nothing ran)';
    }
    out.message.textContent = (parts.length ? parts.join(', ') + ': ' : '') + what;
    // The words for a learner, after the system's own message.
    const last = pointers.length > 0 ? pointers[pointers.length - 1] : null;
    const words = learnerWords(report, last ? last.text : null, last ? last.index : null);
    if (words) {
      const why = document.createElement('span');
      why.className = 'why';
      why.textContent = words;
      out.message.append(' ', why);
    }
    if (pointers.length > 0) {
      out.pointer.textContent = pointers.map(function (p) { return pointed(p.text, p.index); }).join('\n');
      out.pointer.hidden = false;
      // Underlined in the text itself, where it lies in a box of several lines.
      for (const p of pointers) {
        if (editors.has(p.box)) editors.get(p.box).mark('fault', p.line, p.index, 1);
      }
      // The innermost place is the one to fix: the button selects it in its box.
      const button = document.createElement('button');
      button.type = 'button';
      button.className = 'select';
      button.textContent = 'Select it in ' + boxName(last.box);
      button.addEventListener('click', function () {
        selectIn(last.box, editors.get(last.box), last.line, last.index, 1);
      });
      out.message.append(' ', button);
    }
  }

  return {
    show: show,
    problem: function (text) {
      out.message.className = 'bad';
      out.message.textContent = text;
    },
  };
}
