// The playground's state as its fields hold it, read and written: the runs and strings boxes
// (one value a line), the stroke text's fields, the work limit.
import { emptyState, kTextFields } from './draw-link.js';

// A line break inside a run or a field cannot be typed there (a line of the runs box is a
// run; a one-line field drops it): the boxes show CR and LF as the control pictures U+240D
// and U+240A, which read back as the characters. A box that still holds exactly what a link
// put there reads back as the link's own values, so a link round-trips unchanged.
const kShown = { '\n': '\u240a', '\r': '\u240d' };
const kRead = { '\u240a': '\n', '\u240d': '\r' };
function shownText(text) { return text.replace(/[\n\r]/g, function (c) { return kShown[c]; }); }
function readText(text) { return text.replace(/[\u240a\u240d]/g, function (c) { return kRead[c]; }); }

// boxes: {runs, strings, withText, maxWork, fields: {text, position, colour, scale, angle}};
// editors: the macro editors of the runs and strings boxes, by box.
export function attachFields(boxes, editors) {
  const fromLink = new Map();  // box -> {value: what the link put there, values: its values}

  // The values a box holds: its lines for the runs and strings boxes, else its one value.
  function boxValues(box, lines) {
    const link = fromLink.get(box);
    if (link && link.value === box.value) return link.values;
    if (!lines) return [readText(box.value)];
    // Every line of the runs box is a run, an empty one too; an empty box holds none.
    return box.value === '' ? [] : box.value.split('\n').map(readText);
  }

  function putValues(box, values, lines) {
    box.value = lines ? values.map(shownText).join('\n') : shownText(values[0]);
    fromLink.set(box, { value: box.value, values: values.slice() });
  }

  return {
    // The state as the page's fields hold it, at `step` (null: the finished picture). Strings
    // are NAME=TEXT, one a line (empty lines skipped). `runLines` and `stringLines` keep which
    // line of its box each one came from.
    read: function (step) {
      const state = emptyState();
      state.runs = boxValues(boxes.runs, true);
      state.runLines = state.runs.map(function (run, i) { return i; });
      state.stringLines = [];
      boxValues(boxes.strings, true).forEach(function (line, i) {
        if (line === '') return;
        state.strings.push(line);
        state.stringLines.push(i);
      });
      state.withText = boxes.withText.checked;
      for (const name of kTextFields) state[name] = boxValues(boxes.fields[name], false)[0];
      state.maxWork = boxes.maxWork.value.trim();
      state.step = step;
      return state;
    },
    write: function (state) {
      putValues(boxes.runs, state.runs, true);
      putValues(boxes.strings, state.strings, true);
      boxes.withText.checked = state.withText;
      for (const name of kTextFields) putValues(boxes.fields[name], [state[name]], false);
      boxes.maxWork.value = state.maxWork;
      for (const editor of editors.values()) editor.refresh();
    },
  };
}
