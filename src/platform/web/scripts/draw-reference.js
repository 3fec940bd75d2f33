// The playground's reference: the commands, each with an example that goes into the runs at a
// click, and the chart of glyphs (drawn by the runner), each added to the text at a click.

// Inserts `text` at the caret of `box` (replacing a selection) as if typed there.
function insert(box, text) {
  box.focus();
  box.setRangeText(text, box.selectionStart, box.selectionEnd, 'end');
  box.dispatchEvent(new Event('input', { bubbles: true }));
}

const kCommands = [
  ['U n', 'up n units (1 when n is left out), drawing', 'U20'],
  ['D n', 'down n units', 'D20'],
  ['L n', 'left n units', 'L20'],
  ['R n', 'right n units', 'R20'],
  ['E n', 'up and right, n units each way', 'E10'],
  ['F n', 'down and right', 'F10'],
  ['G n', 'down and left', 'G10'],
  ['H n', 'up and left', 'H10'],
  ['M x,y', 'to the point (x, y), drawing', 'M200,120'],
  ['M+x,-y', 'by x and y units: a sign before x makes the move relative', 'M+20,-10'],
  ['B', 'before a move: move without drawing', 'BM100,100'],
  ['N', 'before a move: draw, then leave the pen where it was', 'NR15NU15NL15ND15'],
  ['C n', 'colour: 0 black 1 blue 2 green 3 cyan 4 red 5 magenta 6 brown 7 grey 8 dark grey ' +
      '9-14 their light forms (14 yellow) 15 white', 'C14'],
  ['S n', 'scale: a unit is n/4 pixels (1 to 255; 4 is one pixel)', 'S8'],
  ['A n', 'turn by n quarter turns (0 to 3), anticlockwise', 'A1R20'],
  ['TA n', 'turn by n degrees (-360 to 360), anticlockwise', 'TA45R20'],
  ['P c,b', 'paint in colour c from the pen outward, up to colour b', 'P4,15'],
  ['X{NAME}', 'run the string NAME of the list (a string may call itself, 64 deep)', 'X{BOX}'],
  [';', 'may end a number; blanks are skipped and small letters are capitals', 'r10; d10'],
];
const kExampleStrings = { 'X{BOX}': 'BOX=R20D20L20U20' };

// The commands in `table`; boxes as attachFields has them.
export function showCommands(table, boxes) {
  for (const [command, description, example] of kCommands) {
    const row = table.tBodies[0].insertRow();
    row.insertCell().textContent = command;
    row.insertCell().textContent = description;
    const button = document.createElement('button');
    button.type = 'button';
    button.textContent = example;
    button.title = 'Insert ' + example + ' into the runs';
    button.addEventListener('click', function () {
      const needs = kExampleStrings[example];
      if (needs && !boxes.strings.value.split('\n').some(function (line) {
        return line.startsWith(needs.slice(0, needs.indexOf('=') + 1));
      })) {
        const text = boxes.strings.value;
        boxes.strings.value += (text === '' || text.endsWith('\n') ? '' : '\n') + needs;
      }
      insert(boxes.runs, example);
    });
    row.insertCell().append(button);
  }
}

// The chart the runner drew (message: {cells, width, height}) in `box`.
export function showChart(box, boxes, message) {
  box.replaceChildren();
  for (const cell of message.cells) {
    const character = String.fromCharCode(cell.code);
    const button = document.createElement('button');
    button.type = 'button';
    button.dataset.code = String(cell.code);
    button.title = (cell.code === 32 ? 'space' : character) + ' (' + cell.code + ')';
    const canvas = document.createElement('canvas');
    canvas.width = message.width;
    canvas.height = message.height;
    canvas.style.width = message.width * 2 + 'px';
    canvas.style.height = message.height * 2 + 'px';
    canvas.getContext('2d').putImageData(
        new ImageData(new Uint8ClampedArray(cell.rgba), message.width, message.height), 0, 0);
    const label = document.createElement('span');
    label.textContent = cell.code === 32 ? 'space' : character;
    button.append(canvas, label);
    button.addEventListener('click', function () {
      boxes.withText.checked = true;
      insert(boxes.fields.text, character);
    });
    box.append(button);
  }
}
