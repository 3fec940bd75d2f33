// The show's page: the picture, the sound button, "Save picture", "Play again", and the
// page's settings: ?trace (every trace line to the console and window.karvellonTrace),
// ?mute (start without sound), ?scale=N (N device pixels a picture pixel). The body's
// data-state says where the show is: loading, running, key-wanted or ended.
'use strict';

(function () {
  const query = new URLSearchParams(window.location.search);
  const scale = parseInt(query.get('scale') || '0', 10);
  const tracing = query.has('trace');
  const sound = window.KarvellonSound;
  sound.setMuted(query.has('mute'));

  const stage = document.getElementById('stage');
  const canvas = document.getElementById('screen');
  const soundButton = document.getElementById('sound');
  const saveButton = document.getElementById('save');
  const againButton = document.getElementById('again');
  const screen = window.KarvellonScreen.attach(canvas, stage, {
    scale: scale > 0 && scale <= 16 ? scale : 0,
  });

  if (tracing) window.karvellonTrace = [];
  let playAgain = null;

  function showSoundState() {
    const on = !sound.muted();
    soundButton.textContent = on ? 'Sound: on' : 'Sound: off';
    soundButton.setAttribute('aria-pressed', on ? 'true' : 'false');
  }
  showSoundState();

  // The first click, tap or key of any kind may start sound; browsers allow nothing sooner.
  function gesture() {
    sound.start();
  }
  for (const type of ['pointerdown', 'keydown', 'touchend']) {
    window.addEventListener(type, gesture, { capture: true, passive: true });
  }

  soundButton.addEventListener('click', function () {
    sound.setMuted(!sound.muted());
    showSoundState();
  });
  saveButton.addEventListener('click', function () { screen.save('karvellon'); });
  againButton.addEventListener('click', function () {
    const resume = playAgain;
    playAgain = null;
    againButton.hidden = true;
    if (resume) resume();
  });

  // On a touch screen a tap on the picture is a key press.
  canvas.addEventListener('pointerdown', function (event) {
    if (event.pointerType !== 'touch' || !window.Module || !Module._karvellon_tap) return;
    event.preventDefault();
    Module._karvellon_tap();
  });

  window.karvellonShow = {
    screen: screen,
    sound: sound,
    tracing: tracing,
    trace: function (line) {
      const event = JSON.parse(line);
      window.karvellonTrace.push(event);
      console.log(line);
    },
    began: function () {
      document.body.dataset.state = 'running';
    },
    keyWanted: function (wanted) {
      document.body.dataset.state = wanted ? 'key-wanted' : 'running';
    },
    ended: function (status) {
      document.body.dataset.state = 'ended';
      document.body.dataset.status = String(status);
    },
    whenPlayAgain: function (resume) {
      playAgain = resume;
      againButton.hidden = false;
      againButton.focus();
    },
  };

  window.Module = {
    print: function (text) { console.log(text); },
    printErr: function (text) { console.error(text); },
  };
})();
