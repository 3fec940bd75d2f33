// The macro playground: runs and named strings typed in the editor, the picture, the tool's
// JSON line and the equivalent command line, the commands and the glyphs (where each goes on
// the screen is draw.css's and draw-layout.js's business).
// The whole state lives in the URL fragment, as karvellon-draw's options: run= and
// string=NAME%3DTEXT repeatable in order, text=, position=, colour=, scale=, angle=, max-work=.
// Every run is made by the draw runner (the tool's own code) in a worker: a runaway macro is
// stopped by the work limit there, and a new change replaces a run still going.
'use strict';

(function () {
  const Link = window.KarvellonDrawLink;
  const kTextFields = Link.textFields;
  const kFieldNames = {
    text: 'Text', position: 'Position', colour: 'Colour', scale: 'Scale', angle: 'Angle',
  };

  const byId = function (id) { return document.getElementById(id); };
  const runsBox = byId('runs');
  const stringsBox = byId('strings');
  const editors = new Map([
    [runsBox, window.KarvellonEditor.attach(runsBox)],
    [stringsBox, window.KarvellonEditor.attach(stringsBox, { named: true })],
  ]);
  const withTextBox = byId('with-text');
  const maxWorkBox = byId('max-work');
  const fieldBoxes = {};
  for (const name of kTextFields) fieldBoxes[name] = byId(name);
  const messageBox = byId('message');
  const pointerBox = byId('pointer');
  const resultBox = byId('result');
  const commandBox = byId('command');
  const statusBox = byId('status');
  const screen = window.KarvellonScreen.attach(byId('screen'), byId('stage'));

  // What the tests and the curious read: the last request made and the last one shown.
  // `pending` while a change waits for its frame.
  const api = {
    requested: 0, shown: 0, report: null, running: false, pending: false, chart: false,
    exporting: false, gallery: null,
  };
  window.karvellonDraw = api;

  // ---- The state: the fields of the page <-> the fragment <-> the tool's options ----

  // A line break inside a run or a field cannot be typed there (a line of the runs box is a
  // run; a one-line field drops it): the boxes show CR and LF as the control pictures U+240D
  // and U+240A, which read back as the characters. A box that still holds exactly what a link
  // put there reads back as the link's own values, so a link round-trips unchanged.
  const kShown = { '\n': '\u240a', '\r': '\u240d' };
  const kRead = { '\u240a': '\n', '\u240d': '\r' };
  function shownText(text) { return text.replace(/[\n\r]/g, function (c) { return kShown[c]; }); }
  function readText(text) { return text.replace(/[\u240a\u240d]/g, function (c) { return kRead[c]; }); }
  const fromLink = new Map();  // box -> {value: what the link put there, values: its values}
  // The step the scrubber shows, or null for the finished picture; from a link's step=.
  let chosenStep = null;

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

  // The state as the page's fields hold it. Strings are NAME=TEXT, one a line (empty lines
  // skipped). `runLines` and `stringLines` keep which line of its box each one came from.
  function readFields() {
    const state = Link.emptyState();
    state.runs = boxValues(runsBox, true);
    state.runLines = state.runs.map(function (run, i) { return i; });
    state.stringLines = [];
    boxValues(stringsBox, true).forEach(function (line, i) {
      if (line === '') return;
      state.strings.push(line);
      state.stringLines.push(i);
    });
    state.withText = withTextBox.checked;
    for (const name of kTextFields) state[name] = boxValues(fieldBoxes[name], false)[0];
    state.maxWork = maxWorkBox.value.trim();
    state.step = chosenStep;
    return state;
  }

  function writeFields(state) {
    putValues(runsBox, state.runs, true);
    putValues(stringsBox, state.strings, true);
    withTextBox.checked = state.withText;
    for (const name of kTextFields) putValues(fieldBoxes[name], [state[name]], false);
    maxWorkBox.value = state.maxWork;
    for (const editor of editors.values()) editor.refresh();
  }

  // The request for the worker, or a message when the work limit field is not a number.
  function requestOf(state) {
    const request = {
      strings: state.strings, runs: state.runs, withText: state.withText, workLimit: 0,
    };
    for (const name of kTextFields) request[name] = state[name];
    if (state.maxWork !== '') {
      if (!/^[0-9]+$/.test(state.maxWork) || Number(state.maxWork) < 1 ||
          Number(state.maxWork) > 9e15) {
        return { error: 'The work limit must be a whole number of units of work, at least 1.' };
      }
      request.workLimit = Number(state.maxWork);
    }
    if (state.step !== null) request.steps = state.step;
    return { request: request };
  }

  // ---- Runs in a worker ----

  function startWorker() {
    const source = new Blob([window.karvellonDrawWorkerSource], { type: 'text/javascript' });
    const url = URL.createObjectURL(source);
    const worker = new Worker(url);
    URL.revokeObjectURL(url);
    worker.onmessage = function (event) { received(worker, event.data); };
    worker.onerror = function (event) {
      event.preventDefault();
      showProblem('The runner stopped: ' + (event.message || 'unknown error'));
    };
    return worker;
  }

  // The worker that runs requests, and a spare that is ready to take over from one that is
  // still busy with a request nobody wants any more.
  let worker = startWorker();
  let spare = startWorker();
  let busy = false;
  let nextId = 0;
  let current = null;  // the state of the last request made

  // Runs the state, or shows `problem` in place of a run when it cannot be run.
  function submit(state, problem) {
    const made = problem ? { error: problem } : requestOf(state);
    current = state;
    api.requested = ++nextId;
    if (busy) {
      // Nobody wants that run any more: the spare takes over at once.
      worker.terminate();
      worker = spare;
      spare = startWorker();
      busy = false;
      api.running = false;
    }
    if (made.error) {
      showReport(state, null, made.error);
      api.shown = api.requested;
      document.body.dataset.state = 'idle';
      return;
    }
    busy = true;
    api.running = true;
    document.body.dataset.state = 'running';
    statusBox.textContent = 'running…';
    worker.postMessage({ type: 'run', id: api.requested, request: made.request });
  }

  function received(from, message) {
    if (message.type === 'chart') {
      showChart(message);
      from.terminate();
      return;
    }
    if (message.type === 'thumbs') {
      showThumbs(from, message);
      return;
    }
    if (message.type === 'file') {
      exported(from, message);
      return;
    }
    if (message.type !== 'result' || from !== worker || message.id !== api.requested) return;
    busy = false;
    api.running = false;
    screen.put(new Uint8Array(message.rgba), 0, 0, window.KarvellonScreen.height);
    showReport(current, message.report, null);
    showStep(current, message.report);
    api.report = message.report;
    api.shown = message.id;
    document.body.dataset.state = 'idle';
  }

  // ---- What a run gave, in words ----

  // The index in `text` of the character that starts at UTF-8 byte `offset`.
  function characterAt(text, offset) {
    let bytes = 0;
    let index = 0;
    for (const c of text) {
      if (bytes >= offset) break;
      bytes += new TextEncoder().encode(c).length;
      index += c.length;
    }
    return index;
  }

  // Where a site is: its words, the box and line it points at, and the line's text.
  function place(state, site) {
    if (site.field === 'run') {
      const line = state.runLines[site.index];
      return { words: 'Runs, line ' + (line + 1), box: runsBox, line: line,
               text: state.runs[site.index] };
    }
    if (site.field === 'string') {
      const line = state.stringLines[site.index];
      return { words: 'Strings, line ' + (line + 1), box: stringsBox, line: line,
               text: state.strings[site.index] };
    }
    if (kFieldNames[site.field]) {
      return { words: kFieldNames[site.field], box: fieldBoxes[site.field], line: 0,
               text: state[site.field] };
    }
    return null;
  }

  // The name a box goes by on the page: the words of its label, less the hint.
  function boxName(box) {
    const label = document.querySelector('label[for="' + box.id + '"]');
    return label ? label.firstChild.textContent.trim() : box.id;
  }

  function selectIn(box, line, index, length) {
    const lines = box.value.split('\n');
    let start = 0;
    for (let i = 0; i < line && i < lines.length; ++i) start += lines[i].length + 1;
    box.focus();
    box.setSelectionRange(start + index, start + index + length);
  }

  function showReport(state, report, problem) {
    for (const editor of editors.values()) editor.clear('fault');
    messageBox.replaceChildren();
    pointerBox.hidden = true;
    messageBox.className = problem ? 'bad' : report.end;
    if (problem) {
      scrubber.none();
      for (const editor of editors.values()) editor.clear('step');
      messageBox.textContent = problem;
      resultBox.textContent = '';
      statusBox.textContent = '';
      return;
    }
    resultBox.textContent = report.line || '';
    statusBox.textContent = 'work: ' + report.work.toLocaleString('en') + ' of ' +
        report.workLimit.toLocaleString('en') + ' units of work';
    if (report.end === 'ran') {
      messageBox.textContent = 'Ran to the end.';
      return;
    }
    const where = place(state, report.site);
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
        pointers.push({ box: stringsBox, line: state.stringLines[report.site.inString],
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
    messageBox.textContent = (parts.length ? parts.join(', ') + ': ' : '') + what;
    if (pointers.length > 0) {
      pointerBox.textContent = pointers.map(function (p) {
        return p.text + '\n' + ' '.repeat(p.index) + '^';
      }).join('\n');
      pointerBox.hidden = false;
      // Underlined in the text itself, where it lies in a box of several lines.
      for (const p of pointers) {
        if (editors.has(p.box)) editors.get(p.box).mark('fault', p.line, p.index, 1);
      }
      // The innermost place is the one to fix: the button selects it in its box.
      const last = pointers[pointers.length - 1];
      const button = document.createElement('button');
      button.type = 'button';
      button.className = 'select';
      button.textContent = 'Select it in ' + boxName(last.box);
      button.addEventListener('click', function () {
        selectIn(last.box, last.line, last.index, 1);
      });
      messageBox.append(' ', button);
    }
  }

  function showProblem(text) {
    messageBox.className = 'bad';
    messageBox.textContent = text;
  }

  // ---- Changes: re-run within a frame ----

  let lastFragment = window.location.hash;
  let scheduled = false;

  // The command line in its box: each argument unbroken, so that a long line wraps only
  // between arguments; the text is the line as a shell takes it.
  function showCommand(state) {
    const command = Link.commandLine(state);
    commandBox.replaceChildren();
    commandBox.classList.toggle('none', !command.words);
    if (!command.words) {
      commandBox.textContent = command.problem;
      return;
    }
    command.words.forEach(function (word, i) {
      if (i > 0) commandBox.append(' ');
      const span = document.createElement('span');
      span.textContent = word;
      commandBox.append(span);
    });
  }

  let keepStep = false;
  function changed() {
    if (scheduled) return;
    scheduled = true;
    api.pending = true;
    requestAnimationFrame(function () {
      scheduled = false;
      api.pending = false;
      // What is typed is shown finished; the scrubber starts again from the end.
      if (!keepStep) chosenStep = null;
      keepStep = false;
      const state = readFields();
      lastFragment = Link.fragmentOf(state);
      history.replaceState(null, '', lastFragment);
      showCommand(state);
      submit(state);
    });
  }

  // A state from a link: shown as it is, the fragment left exactly as the link had it. A
  // broken link is told and nothing of it runs.
  function load(fragment) {
    const parsed = Link.parseFragment(fragment);
    chosenStep = parsed.state.step;
    writeFields(parsed.state);
    const shown = readFields();
    showCommand(shown);
    submit(shown, parsed.error);
  }

  for (const box of [runsBox, stringsBox, maxWorkBox, withTextBox]) {
    box.addEventListener('input', changed);
  }
  for (const name of kTextFields) {
    fieldBoxes[name].addEventListener('input', function () {
      withTextBox.checked = true;
      changed();
    });
  }
  window.addEventListener('hashchange', function () {
    if (window.location.hash === lastFragment) return;
    lastFragment = window.location.hash;
    load(lastFragment);
  });

  // ---- Steps: the scrubber, the pen's place and the command of the step ----

  const scrubber = window.KarvellonScrubber.attach({
    range: byId('step'), back: byId('step-back'), on: byId('step-on'), play: byId('play'),
    speed: byId('speed'), info: byId('step-info'), mark: byId('pen-mark'), canvas: screen.canvas,
  }, function (step) {
    chosenStep = step;
    keepStep = true;
    changed();
  }, function () {
    return api.shown === api.requested && !api.running && !api.pending;
  });

  // How far the command that starts at `start` of `text` reaches: its letter, then its
  // numbers, signs and commas (X: its {NAME}).
  function commandLength(text, named, start) {
    const pieces = window.KarvellonEditor.pieces(text, named);
    const first = pieces.findIndex(function (p) { return p[1] === start; });
    if (first < 0) return 1;
    let end = start + pieces[first][2];
    const call = text[start].toUpperCase() === 'X';
    for (let i = first + 1; i < pieces.length; ++i) {
      const [kind, at, length] = pieces[i];
      const comma = kind === null && text[at] === ',';
      if (kind === 'number' || comma || (call && kind === 'call' && i === first + 1)) {
        end = at + length;
      } else if (kind === null && text[at] === ' ' && pieces[i + 1] && pieces[i + 1][0] === 'number') {
        continue;
      } else {
        break;
      }
    }
    return end - start;
  }

  // The place of a step's command: the innermost text it is in (a string it was called from
  // counts less than the string), that text's box and line, and the command's words.
  function commandAt(state, site) {
    if (!site) return null;
    if (site.inString !== null && site.inStringCharacter !== null) {
      const text = state.strings[site.inString];
      const index = characterAt(text, site.inStringCharacter);
      const length = commandLength(text, true, index);
      return { box: stringsBox, line: state.stringLines[site.inString], index: index,
               length: length, words: text.substr(index, length) };
    }
    const where = place(state, site);
    if (!where || site.character === null) return null;
    const index = characterAt(where.text, site.character);
    if (site.field === 'text') {
      return { words: 'the glyph of ' + JSON.stringify(where.text.substr(index, 1)) };
    }
    const length = commandLength(where.text, false, index);
    return { box: editors.has(where.box) ? where.box : null, line: where.line, index: index,
             length: length, words: where.text.substr(index, length) };
  }

  function showStep(state, report) {
    for (const editor of editors.values()) editor.clear('step');
    const total = typeof report.total === 'number' ? report.total : report.steps;
    const step = state.step === null ? total : Math.min(state.step, total);
    let pen = null;
    try {
      pen = JSON.parse(report.line).pen;
    } catch (error) {
      pen = null;
    }
    const command = state.step !== null && step > 0 ? commandAt(state, report.command) : null;
    if (command && command.box) editors.get(command.box).mark('step', command.line, command.index, command.length);
    scrubber.show(step, total, pen, command && command.words, state.step !== null);
  }

  // ---- Export: the picture and the animation, written by the tool's own writers ----

  const factorBox = byId('factor');
  let exporting = null;  // {worker, ending} while a file is being made

  function exportFile(type, ending) {
    const made = requestOf(readFields());
    if (made.error) {
      showProblem(made.error);
      return;
    }
    if (exporting) exporting.worker.terminate();
    const factor = Number(factorBox.value);
    exporting = { worker: startWorker(), ending: (factor > 1 ? '-' + factor + 'x' : '') + ending };
    api.exporting = true;
    statusBox.textContent = 'saving…';
    exporting.worker.postMessage({ type: type, id: 0, request: made.request, factor: factor });
  }

  function exported(from, message) {
    if (!exporting || from !== exporting.worker) return;
    from.terminate();
    const type = exporting.ending.endsWith('.gif') ? 'image/gif' : 'image/png';
    window.KarvellonScreen.download(new Blob([message.bytes], { type: type }), 'karvellon-draw',
                                    exporting.ending);
    exporting = null;
    api.exporting = false;
    statusBox.textContent = '';
  }

  byId('save').addEventListener('click', function () { exportFile('png', '.png'); });
  byId('save-animation').addEventListener('click', function () { exportFile('gif', '.gif'); });
  byId('copy').addEventListener('click', function () {
    if (navigator.clipboard) navigator.clipboard.writeText(commandBox.textContent).catch(function () {});
  });

  // Inserts `text` at the caret of `box` (replacing a selection) as if typed there.
  function insert(box, text) {
    box.focus();
    box.setRangeText(text, box.selectionStart, box.selectionEnd, 'end');
    box.dispatchEvent(new Event('input', { bubbles: true }));
  }

  // ---- The reference: commands with examples, and the chart of glyphs ----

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

  const commandsTable = byId('commands');
  for (const [command, description, example] of kCommands) {
    const row = commandsTable.tBodies[0].insertRow();
    row.insertCell().textContent = command;
    row.insertCell().textContent = description;
    const button = document.createElement('button');
    button.type = 'button';
    button.textContent = example;
    button.title = 'Insert ' + example + ' into the runs';
    button.addEventListener('click', function () {
      const needs = kExampleStrings[example];
      if (needs && !stringsBox.value.split('\n').some(function (line) {
        return line.startsWith(needs.slice(0, needs.indexOf('=') + 1));
      })) {
        stringsBox.value += (stringsBox.value === '' || stringsBox.value.endsWith('\n') ? '' : '\n') +
            needs;
      }
      insert(runsBox, example);
    });
    row.insertCell().append(button);
  }

  const glyphBox = byId('glyphs');
  function showChart(message) {
    glyphBox.replaceChildren();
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
        withTextBox.checked = true;
        insert(fieldBoxes.text, character);
      });
      glyphBox.append(button);
    }
    api.chart = true;
  }

  // ---- The gallery: links to playground states, each shown as a small picture ----

  const galleryList = byId('gallery-entries');
  const galleryEntries = window.karvellonGallery || [];
  function showGallery() {
    const requests = [];
    for (const entry of galleryEntries) {
      const item = document.createElement('li');
      const link = document.createElement('a');
      link.href = entry.link;
      link.title = entry.about;
      if (entry.show) link.classList.add('show');
      const canvas = document.createElement('canvas');
      canvas.width = 160;
      canvas.height = 120;
      canvas.setAttribute('aria-hidden', 'true');
      const name = document.createElement('span');
      name.textContent = entry.name;
      link.append(canvas, name);
      item.append(link);
      galleryList.append(item);
      requests.push(requestOf(Link.parseFragment(entry.link).state).request);
    }
    if (requests.length > 0) startWorker().postMessage({ type: 'thumbs', id: 0, requests: requests });
  }

  function showThumbs(from, message) {
    from.terminate();
    const canvases = galleryList.querySelectorAll('canvas');
    message.pictures.forEach(function (picture, i) {
      canvases[i].getContext('2d').putImageData(
          new ImageData(new Uint8ClampedArray(picture.rgba), message.width, message.height), 0, 0);
    });
    api.gallery = message.pictures.map(function (picture) { return picture.report; });
  }
  showGallery();

  // ---- Start: the link's state, or an example ----

  const kExample = '#run=C1BM100%2C100&run=X%7BBOX%7D&run=BF5P5%2C1&string=BOX%3DR20D20L20U20';
  if (window.location.hash.length > 1) {
    load(window.location.hash);
  } else {
    load(kExample);
  }
  // The chart comes from a worker of its own, gone once it is drawn.
  startWorker().postMessage({ type: 'chart', id: 0 });
})();
