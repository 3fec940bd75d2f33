// Taps on the show's picture. A touch screen has no keys, so a tap is the show's key press;
// but browsers start sound only on a gesture, and the first tap is the natural one: while sound
// is wanted and not yet running, a tap on the picture starts it and does not reach the show,
// and a line by the picture says so. Keys of a keyboard are not touched here.
import { tapShow } from './show-calls.js';

// canvas: the picture; hint: the line by it; sound: the speaker; controls: attachControls's.
// Gives update(state): called with each state of the page, and whenever sound may have changed.
export function attachTaps(canvas, hint, sound, controls) {
  const touch = window.matchMedia('(any-pointer: coarse)').matches || navigator.maxTouchPoints > 0;
  let state = document.body.dataset.state;

  function update(next) {
    if (next !== undefined) state = next;
    hint.hidden = !touch || sound.muted() || sound.running() || state === 'ended';
  }
  sound.onChange(function () { update(); });
  update();

  canvas.addEventListener('pointerdown', function (event) {
    if (event.pointerType !== 'touch') return;
    if (controls.pressIsForSound()) {
      event.preventDefault();
      return;
    }
    if (tapShow()) event.preventDefault();
  });
  return { update: update };
}
