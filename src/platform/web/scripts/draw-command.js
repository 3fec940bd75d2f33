// The playground's state as a command line, in its box.
import { commandLine } from './draw-link.js';

// Each argument unbroken, so that a long line wraps only between arguments; the text is the
// line as a shell takes it.
const kLongestShown = 2000;
const lines = new WeakMap();  // box -> the whole line it shows

export function showCommand(box, state) {
  const command = commandLine(state);
  lines.delete(box);
  box.replaceChildren();
  box.classList.toggle('none', !command.words);
  if (!command.words) {
    box.textContent = command.problem;
    return;
  }
  lines.set(box, command.line);
  command.words.forEach(function (word, i) {
    if (i > 0) box.append(' ');
    const span = document.createElement('span');
    // A very long argument is shown cut short (laying it out would cost more than a frame);
    // Copy copies it whole.
    span.textContent = word.length > kLongestShown
      ? word.slice(0, kLongestShown) + '… (' + (word.length - kLongestShown).toLocaleString('en') +
          ' more characters)'
      : word;
    box.append(span);
  });
}

// The whole command line the box shows.
export function commandLineOf(box) {
  return lines.get(box) || box.textContent;
}
