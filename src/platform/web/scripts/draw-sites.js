// Where in the playground's text a site of the runner's report is: which box, which line,
// which character.

const kFieldNames = {
  text: 'Text', position: 'Position', colour: 'Colour', scale: 'Scale', angle: 'Angle',
};

// The index in `text` of the character that starts at UTF-8 byte `offset`. Each code point
// counts its UTF-8 length (a lone surrogate is written as U+FFFD, three bytes).
export function characterAt(text, offset) {
  let bytes = 0;
  let index = 0;
  while (index < text.length && bytes < offset) {
    const code = text.codePointAt(index);
    bytes += code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
    index += code >= 0x10000 ? 2 : 1;
  }
  return index;
}

// Where a site is: its words, the box and line it points at, and the line's text. boxes: as
// attachFields has them.
export function placeOf(boxes, state, site) {
  if (site.field === 'run') {
    const line = state.runLines[site.index];
    return { words: 'Runs, line ' + (line + 1), box: boxes.runs, line: line,
             text: state.runs[site.index] };
  }
  if (site.field === 'string') {
    const line = state.stringLines[site.index];
    return { words: 'Strings, line ' + (line + 1), box: boxes.strings, line: line,
             text: state.strings[site.index] };
  }
  if (kFieldNames[site.field]) {
    return { words: kFieldNames[site.field], box: boxes.fields[site.field], line: 0,
             text: state[site.field] };
  }
  return null;
}
