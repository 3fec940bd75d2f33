// The controls under the show's picture: the sound button, which always says whether sound
// plays; "Save picture"; "Play again" once the show has ended; and the gestures that may start
// sound (browsers allow it no sooner than the first click, tap or key).

// elements: {sound, save, again}; sound: the page's speaker; screen: the attached picture.
// Gives offerPlayAgain(resume): shows "Play again", which calls resume once pressed.
export function attachControls(elements, sound, screen) {
  const { sound: soundButton, save: saveButton, again: againButton } = elements;
  let playAgain = null;

  // The button says whether sound is playing: off until a gesture has let it start, and
  // while muted.
  function showSoundState() {
    const on = sound.playing();
    soundButton.textContent = on ? 'Sound: on' : 'Sound: off';
    soundButton.setAttribute('aria-pressed', on ? 'true' : 'false');
  }
  sound.onChange(showSoundState);
  showSoundState();

  // The first click, tap or key of any kind may start sound. A press of the sound button is
  // the button's own business.
  function gesture(event) {
    if (event.target === soundButton) return;
    sound.start();
  }
  for (const type of ['pointerdown', 'keydown', 'touchend']) {
    window.addEventListener(type, gesture, { capture: true, passive: true });
  }

  // A press turns off sound that plays, and turns on sound that does not.
  soundButton.addEventListener('click', function () {
    if (sound.playing()) {
      sound.setMuted(true);
    } else {
      sound.setMuted(false);
      sound.start();
    }
    showSoundState();
  });
  saveButton.addEventListener('click', function () { screen.save('karvellon'); });
  againButton.addEventListener('click', function () {
    const resume = playAgain;
    playAgain = null;
    againButton.hidden = true;
    if (resume) resume();
  });

  return {
    offerPlayAgain: function (resume) {
      playAgain = resume;
      againButton.hidden = false;
      againButton.focus();
    },
  };
}
