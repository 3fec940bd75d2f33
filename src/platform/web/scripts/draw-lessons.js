// The playground's lessons: a short course through the macro language, each a few lines, a
// run to start from (a link, opened as a gallery entry is) and something to try.

const link = (runs, strings, text) => '#' + [
  ...runs.map((r) => 'run=' + encodeURIComponent(r)),
  ...(strings || []).map((s) => 'string=' + encodeURIComponent(s)),
  ...(text ? Object.entries(text).map(([k, v]) => k + '=' + encodeURIComponent(v)) : []),
].join('&');

export const kLessons = [
  {
    name: 'Moving the pen',
    about: 'The pen starts in the middle of the screen. BM100,100 moves it to the point (100, 100) ' +
        'without drawing; R80 draws 80 to the right, D60 down, L80 left and U60 up: a box.',
    tryThis: 'Change R80 to R200, or add E30 (up and to the right) at the end.',
    link: link(['C15BM100,100R80D60L80U60']),
  },
  {
    name: 'Colours, B and N',
    about: 'C14 draws in yellow from there on (0 black to 15 white). N before a move draws it and ' +
        'brings the pen back: a star from one point. B before a move moves without drawing: a gap.',
    tryThis: 'Try C12 for light red, or take the B out of the second run to close the gap.',
    link: link(['C14BM320,240NR60NU60NL60ND60', 'C4BM100,400R40BR20R40']),
  },
  {
    name: 'Scale and turn',
    about: 'S4 is one pixel a unit; S8 makes a unit two pixels, so the second R40 draws 80. TA45 turns ' +
        'every move after it by 45 degrees, anticlockwise: U60 then goes up and to the left.',
    tryThis: 'Try TA90 or TA-30, or S2 for half-size moves.',
    link: link(['C10BM200,240S4R40', 'BM200,300S8R40', 'S4BM400,240TA45U60']),
  },
  {
    name: 'Boxes and the flood paint',
    about: 'The first run draws a blue box. P4,1 paints in red from the pen outward, up to pixels ' +
        'of colour 1 (the blue border): the box fills, the screen around it does not.',
    tryThis: 'Move the pen outside the box before the P, or make a gap in the border with B.',
    link: link(['C1BM200,150R200D150L200U150', 'BM300,200P4,1']),
  },
  {
    name: 'Strings and X',
    about: 'BOX is a string of the list; X{BOX} runs it where the pen is, so one string draws three ' +
        'boxes. The third is drawn at S8: a string takes the scale and turn of the moment.',
    tryThis: 'Add a line SIDE=R30 and write BOX as X{SIDE}D30L30U30.',
    link: link(['C13BM100,100X{BOX}', 'BM200,100X{BOX}', 'BM300,100S8X{BOX}'], ['BOX=R30D30L30U30']),
  },
  {
    name: 'Stroke text',
    about: 'After the runs, one line of text drawn in strokes: Position places it, Colour and Scale ' +
        'are macros run first, and each letter is a macro of the show\'s own font.',
    tryThis: 'Change the scale to S4, or the angle to 30.',
    link: link(['C1BM90,140R300D80L300U80'], [], { text: 'HELLO', position: 'BM110,200', colour: 'C14', scale: 'S8' }),
  },
];

// list: the <ol> of lessons.
export function showLessons(list) {
  for (const lesson of kLessons) {
    const item = document.createElement('li');
    const open = document.createElement('a');
    open.href = lesson.link;
    open.textContent = lesson.name;
    const about = document.createElement('p');
    about.textContent = lesson.about;
    const tryThis = document.createElement('p');
    tryThis.className = 'try';
    tryThis.textContent = 'Try: ' + lesson.tryThis;
    item.append(open, about, tryThis);
    list.append(item);
  }
}
