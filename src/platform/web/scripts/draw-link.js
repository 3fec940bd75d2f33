// The playground's state as a link and as a command line: the URL fragment (karvellon-draw's
// options: run= and string=NAME%3DTEXT repeatable in order, text=, position=, colour=, scale=,
// angle=, max-work=, step=; values percent-encoded) read and written, and the same state as a
// command line for a POSIX shell. No page elements here: the page and its tests share it.
export const kTextFields = ['text', 'position', 'colour', 'scale', 'angle'];
export const kDefaultAngle = ' 0';

export function emptyState() {
  return {
    runs: [], strings: [], withText: false, text: '', position: '', colour: '', scale: '',
    angle: kDefaultAngle, maxWork: '', step: null,
  };
}

// The state a fragment describes; absent fields have the tool's defaults. A value that is not
// proper percent-encoding makes the whole link bad: {error} says which part, nothing runs.
// Every run= is one run, also an empty one or one holding line breaks.
export function parseFragment(fragment) {
  const state = emptyState();
  const body = fragment.startsWith('#') ? fragment.slice(1) : fragment;
  if (body === '') return { state: state };
  const parts = body.split('&');
  for (const [i, part] of parts.entries()) {
    const equals = part.indexOf('=');
    const key = equals < 0 ? part : part.slice(0, equals);
    let value = '';
    if (equals >= 0) {
      try {
        value = decodeURIComponent(part.slice(equals + 1));
      } catch {
        return {
          state: state,
          error: 'The link is broken: its part ' + (i + 1) + ' (' + key +
              '=) is not proper percent-encoding, so nothing of it runs.',
        };
      }
    }
    if (key === 'run') {
      state.runs.push(value);
    } else if (key === 'string') {
      state.strings.push(value);
    } else if (key === 'max-work') {
      state.maxWork = value;
    } else if (key === 'step') {
      state.step = /^[0-9]{1,15}$/.test(value) ? Number(value) : null;
    } else if (kTextFields.includes(key)) {
      state[key] = value;
      if (key === 'text') state.withText = true;
    }
  }
  return { state: state };
}

export function fragmentOf(state) {
  const parts = [];
  const add = function (key, value) { parts.push(key + '=' + encodeURIComponent(value)); };
  for (const run of state.runs) add('run', run);
  for (const string of state.strings) add('string', string);
  if (state.withText) {
    add('text', state.text);
    for (const name of ['position', 'colour', 'scale']) {
      if (state[name] !== '') add(name, state[name]);
    }
    if (state.angle !== kDefaultAngle) add('angle', state.angle);
  }
  if (state.maxWork !== '') add('max-work', state.maxWork);
  if (state.step !== null && state.step !== undefined) add('step', String(state.step));
  return '#' + parts.join('&');
}

// One argument for a POSIX shell: bare when it is safe, else in single quotes, or in $'...'
// when it holds control characters (two hex digits each, so a digit after one stays itself).
// Null for a text with a NUL: no argument of a program can hold one.
export function shellWord(text) {
  if (text.includes('\0')) return null;
  if (/^[A-Za-z0-9_,.+\-=/:%@]+$/.test(text)) return text;
  // eslint-disable-next-line no-control-regex -- control characters are what it looks for
  if (/[\x01-\x1f\x7f]/.test(text)) {
    // eslint-disable-next-line no-control-regex -- as above
    return "$'" + text.replace(/[\\']/g, '\\$&').replace(/[\x01-\x1f\x7f]/g, function (c) {
      return '\\x' + c.charCodeAt(0).toString(16).padStart(2, '0');
    }) + "'";
  }
  return "'" + text.replace(/'/g, "'\\''") + "'";
}

// The words of the command line, each as the program gets it.
function commandWords(state) {
  const words = [];
  for (const string of state.strings) words.push(['--string', string]);
  if (state.withText) {
    words.push(['--text', state.text]);
    for (const name of ['position', 'colour', 'scale']) {
      if (state[name] !== '') words.push(['--' + name, state[name]]);
    }
    if (state.angle !== kDefaultAngle) words.push(['--angle', state.angle]);
  }
  if (state.maxWork !== '') words.push(['--max-work', state.maxWork]);
  if (state.step !== null && state.step !== undefined) {
    words.push(['--steps', String(state.step)]);
  }
  // A run that starts like an option is told apart by "--".
  if (state.runs.some(function (run) { return run.startsWith('-'); })) words.push(['--']);
  for (const run of state.runs) words.push([run]);
  return words;
}

// {words, line} for a shell (the words each one argument as the shell reads it), or {problem}
// when some argument cannot be written as one.
export function commandLine(state) {
  const out = ['karvellon-draw'];
  for (const group of commandWords(state)) {
    for (const [i, word] of group.entries()) {
      if (i === 0 && group.length > 1) {
        out.push(word);
        continue;
      }
      const quoted = shellWord(word);
      if (quoted === null) {
        const what = group.length > 1 ? 'the ' + group[0] + ' value' : 'a run';
        return {
          problem: 'No command line: ' + what + ' holds a NUL character, which no program ' +
              'argument can hold.',
        };
      }
      out.push(quoted);
    }
  }
  return { words: out, line: out.join(' ') };
}
