// The show's page (index.html): the picture, its controls and its settings, and the calls the
// show's module makes into the page, then the module itself (karvellon.js), which needs them.
import { keepForOffline } from './offline.js';
import { attach } from './screen.js';
import { attachControls } from './show-controls.js';
import { publishShowCalls } from './show-calls.js';
import { loadModule } from './show-module.js';
import { readSettings } from './show-settings.js';
import { attachTaps } from './show-tap.js';
import { sound } from './sound.js';

const settings = readSettings(window.location.search);
const noteBox = document.getElementById('note');
function showNote(text) {
  const all = [settings.scaleNote, text].filter(Boolean).join('. ');
  noteBox.textContent = all;
  noteBox.hidden = all === '';
}
sound.setMuted(settings.muted);

const canvas = document.getElementById('screen');
const screen = attach(canvas, document.getElementById('stage'), {
  scale: settings.scale,
  exact: settings.exact,
  onNote: showNote,
});
showNote(screen.plan() ? screen.plan().note : '');

const controls = attachControls({
  sound: document.getElementById('sound'),
  save: document.getElementById('save'),
  again: document.getElementById('again'),
}, sound, screen);

const taps = attachTaps(canvas, document.getElementById('hint'), sound, controls);

publishShowCalls({
  screen: screen, sound: sound, tracing: settings.tracing, looping: settings.looping,
  controls: controls, onState: taps.update,
});
loadModule();
keepForOffline();
