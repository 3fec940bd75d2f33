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
  const soundLabel = soundButton.querySelector('.label');
  function showSoundState() {
    const on = sound.playing();
    soundLabel.textContent = on ? 'Sound: on' : 'Sound: off';
    soundButton.classList.toggle('on', on);
    soundButton.setAttribute('aria-pressed', on ? 'true' : 'false');
  }
  sound.onChange(showSoundState);
  showSoundState();

  // The first click, tap or key of any kind may start sound. A press of the sound button is
  // the button's own business. Whether sound was wanted and not yet running when a press
  // began is kept for the picture's own handler (which comes after this one).
  let wantedSound = false;
  function gesture(event) {
    if (event.type === 'pointerdown') wantedSound = !sound.muted() && !sound.running();
    if (soundButton.contains(event.target)) return;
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
    // True when the press now going on began with sound wanted and not running: on a touch
    // screen such a tap on the picture is for sound, not for the show.
    pressIsForSound: function () { return wantedSound; },
    offerPlayAgain: function (resume) {
      playAgain = resume;
      againButton.hidden = false;
      againButton.focus();
    },
  };
}
