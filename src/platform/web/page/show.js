// The show's page: the picture, the sound button, "Save picture", "Play again", and the
// page's settings: ?trace (every trace line to the console and window.karvellonTrace),
// ?mute (start without sound), ?scale=N (N device pixels a picture pixel, 1 to 16, as far as
// it fits), ?pixel-exact (whole device pixels a pixel only), ?loop (the show starts again after
// its closing pause, forever). The body's data-state says where the show is: loading,
// running, key-wanted or ended.
'use strict';

(function () {
  const query = new URLSearchParams(window.location.search);
  const tracing = query.has('trace');
  const looping = query.has('loop');
  const noteBox = document.getElementById('note');
  let scale = 0;
  let scaleNote = '';
  if (query.has('scale')) {
    const asked = query.get('scale');
    if (/^[0-9]+$/.test(asked) && Number(asked) >= 1 && Number(asked) <= 16) {
      scale = Number(asked);
    } else {
      scaleNote = 'scale=' + asked + ' is not a whole number from 1 to 16: the picture fits the window';
    }
  }
  function showNote(text) {
    const all = [scaleNote, text].filter(Boolean).join('. ');
    noteBox.textContent = all;
    noteBox.hidden = all === '';
  }
  const sound = window.KarvellonSound;
  sound.setMuted(query.has('mute'));

  const stage = document.getElementById('stage');
  const canvas = document.getElementById('screen');
  const soundButton = document.getElementById('sound');
  const saveButton = document.getElementById('save');
  const againButton = document.getElementById('again');
  const screen = window.KarvellonScreen.attach(canvas, stage, {
    scale: scale,
    exact: query.has('pixel-exact'),
    onNote: showNote,
  });
  showNote(screen.plan() ? screen.plan().note : '');

  if (tracing) window.karvellonTrace = [];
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

  // The first click, tap or key of any kind may start sound; browsers allow nothing sooner.
  // A press of the sound button is the button's own business.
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
      document.body.dataset.status = String(status);
      if (!looping) document.body.dataset.state = 'ended';
    },
    // Looping, the show starts again at once (once the module has paused); otherwise when
    // "Play again" is pressed.
    whenPlayAgain: function (resume) {
      if (looping) {
        setTimeout(resume, 0);
        return;
      }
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
