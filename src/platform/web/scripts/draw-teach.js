// What went wrong, in a learner's words, beside the system's own message: found from how the
// run ended, its message and the text at the place it stopped. Empty where the cause is not
// known for sure.

const kCommands = 'UDLREFGHMBNCSATPX';
const kNeedsNumber = { C: 'a colour', S: 'a scale from 1 to 255', A: 'a quarter turn from 0 to 3' };

// The command's number as written after it (blanks, a sign and digits), or null when none.
function numberAt(text, at) {
  const found = /^ *([+-]?) *([0-9]*)/.exec(text.slice(at));
  if (!found || found[2] === '') return null;
  return { value: Number((found[1] === '-' ? '-' : '') + found[2]), end: at + found[0].length };
}

// report: what the runner reported; text, index: the innermost text it stopped in and the
// character there (index null or text null when it has no place).
export function learnerWords(report, text, index) {
  if (report.end === 'limit') {
    return 'The drawing needs more work than the limit of ' + report.workLimit.toLocaleString('en') +
        ' units allows. A string that calls another twice doubles the work at every level.';
  }
  if (report.end === 'bad') {
    const name = /^no string is named (.*)$/.exec(report.message);
    if (name) return name[1] + ' is not a string of the list: add a line ' + name[1] + '=… to Strings.';
    return '';
  }
  if (report.end !== 'failure') return '';
  if (report.message === 'Out of stack space') {
    return 'Strings call each other more than 64 deep: a string that calls itself never ends.';
  }
  if (report.message === 'Subscript out of range') {
    return 'A stroke text may have at most 255 characters.';
  }
  if (report.message !== 'Illegal function call' || text === null || index === null) return '';
  const c = text[index];
  if (c === undefined) return 'The text ends where a command still needs its numbers.';
  const letter = c.toUpperCase();
  if (/[0-9.]/.test(c)) {
    return 'A number stands where a command letter should: numbers are whole (no "."), each ' +
        'right after its command.';
  }
  if (!kCommands.includes(letter)) {
    return c + ' is not a command: the commands are U, D, L, R, E, F, G, H, M, B, N, C, S, A, ' +
        'TA, P and X.';
  }
  if (letter === 'T') {
    if ((text[index + 1] || '').toUpperCase() !== 'A') return 'T is a command only as TA, a turn in degrees.';
    const turn = numberAt(text, index + 2);
    if (!turn) return 'TA needs a number: the turn in degrees, from -360 to 360.';
    if (Math.abs(turn.value) > 360) return 'TA turns from -360 to 360 degrees; ' + turn.value + ' is out of range.';
    return '';
  }
  const number = numberAt(text, index + 1);
  if (kNeedsNumber[letter]) {
    if (!number) return letter + ' needs a number after it: ' + kNeedsNumber[letter] + '.';
    if (letter === 'S' && (number.value < 1 || number.value > 255)) {
      return 'S takes a scale from 1 to 255; ' + number.value + ' is out of range.';
    }
    if (letter === 'A' && ((number.value & 255) > 3)) {
      return 'A takes a quarter turn from 0 to 3; ' + number.value + ' is out of range.';
    }
  }
  if (letter === 'M' || letter === 'P') {
    const words = letter === 'M' ? 'M needs two numbers with a comma between them, as in M100,50.'
      : 'P needs a paint colour and a border colour with a comma between them, as in P4,15.';
    if (!number) return words;
    const rest = text.slice(number.end);
    if (!/^ *,/.test(rest) || !numberAt(text, number.end + rest.indexOf(',') + 1)) return words;
  }
  if (letter === 'X') return 'X calls a string of the list, written X{NAME}.';
  if (number && Math.abs(number.value) > 32767) return 'Numbers go up to 32767.';
  if ('UDLREFGHM'.includes(letter)) {
    return 'The move would take the pen beyond the range of -32768 to 32767.';
  }
  return '';
}
