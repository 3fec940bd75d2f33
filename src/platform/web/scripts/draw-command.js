// The playground's state as a command line, in its box.
import { commandLine } from './draw-link.js';

// Each argument unbroken, so that a long line wraps only between arguments; the text is the
// line as a shell takes it.
export function showCommand(box, state) {
  const command = commandLine(state);
  box.replaceChildren();
  box.classList.toggle('none', !command.words);
  if (!command.words) {
    box.textContent = command.problem;
    return;
  }
  command.words.forEach(function (word, i) {
    if (i > 0) box.append(' ');
    const span = document.createElement('span');
    span.textContent = word;
    box.append(span);
  });
}
