// A step of a run, shown: the command the step ran, lit in its box, and the scrubber told
// where the pen is and how many steps there are.
import { pieces } from './draw-editor.js';
import { characterAt, placeOf } from './draw-sites.js';

// How far the command that starts at `start` of `text` reaches: its letter, then its
// numbers, signs and commas (X: its {NAME}).
function commandLength(text, named, start) {
  const all = pieces(text, named);
  const first = all.findIndex(function (p) { return p[1] === start; });
  if (first < 0) return 1;
  let end = start + all[first][2];
  const call = text[start].toUpperCase() === 'X';
  for (let i = first + 1; i < all.length; ++i) {
    const [kind, at, length] = all[i];
    const comma = kind === null && text[at] === ',';
    if (kind === 'number' || comma || (call && kind === 'call' && i === first + 1)) {
      end = at + length;
    } else if (kind === null && text[at] === ' ' && all[i + 1] && all[i + 1][0] === 'number') {
      continue;
    } else {
      break;
    }
  }
  return end - start;
}

// The place of a step's command: the innermost text it is in (a string it was called from
// counts less than the string), that text's box and line, and the command's words.
function commandAt(boxes, editors, state, site) {
  if (!site) return null;
  if (site.inString !== null && site.inStringCharacter !== null) {
    const text = state.strings[site.inString];
    const index = characterAt(text, site.inStringCharacter);
    const length = commandLength(text, true, index);
    return { box: boxes.strings, line: state.stringLines[site.inString], index: index,
             length: length, words: text.substr(index, length) };
  }
  const where = placeOf(boxes, state, site);
  if (!where || site.character === null) return null;
  const index = characterAt(where.text, site.character);
  if (site.field === 'text') {
    return { words: 'the glyph of ' + JSON.stringify(where.text.substr(index, 1)) };
  }
  const length = commandLength(where.text, false, index);
  return { box: editors.has(where.box) ? where.box : null, line: where.line, index: index,
           length: length, words: where.text.substr(index, length) };
}

// boxes and editors as attachFields has them; scrubber: the attached scrubber.
export function showStep(boxes, editors, scrubber, state, report) {
  const total = typeof report.total === 'number' ? report.total : report.steps;
  const step = state.step === null ? total : Math.min(state.step, total);
  let pen;
  try {
    pen = JSON.parse(report.line).pen;
  } catch {
    pen = null;
  }
  const command = state.step !== null && step > 0 ? commandAt(boxes, editors, state, report.command) : null;
  // One repaint at most a box: the box of the step's command is marked anew, the others cleared.
  for (const [box, editor] of editors) {
    if (command && command.box === box) {
      editor.mark('step', command.line, command.index, command.length);
    } else {
      editor.clear('step');
    }
  }
  scrubber.show(step, total, pen, command && command.words, state.step !== null);
}
