// The speaker through Web Audio: each tone a square wave scheduled on the audio clock at its
// time on the page's clock, faded in and out over a few milliseconds so nothing clicks.
// Browsers let sound start only after a gesture; until then tones pass silently. onChange(f)
// calls f whenever playing() (sound on and the audio running) may have changed.
const kVolume = 0.08;
const kRamp = 0.003;       // seconds of fade at each end of a tone
const kHeadroom = 0.03;    // seconds added so a tone queued for now is not clipped
const kDriftLimit = 0.05;  // seconds the two clocks may drift before they are tied anew

let context = null;
let master = null;
let muted = false;
let offset = null;  // audio time minus page time, in seconds
const voices = new Set();
const listeners = [];

function changed() {
  listeners.forEach(function (listener) { listener(); });
}

// Called on every click, tap and key; a context made before the browser counts one as a
// gesture would only start suspended, with a complaint on the console.
function start() {
  if (navigator.userActivation && !navigator.userActivation.isActive) return;
  if (!context) {
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return;
    context = new Context();
    master = context.createGain();
    master.gain.value = muted ? 0 : kVolume;
    master.connect(context.destination);
    context.addEventListener('statechange', changed);
  }
  if (context.state !== 'running') context.resume().catch(function () {});
}

function audioTime(pageMs) {
  const now = context.currentTime - performance.now() / 1000;
  if (offset === null || Math.abs(now - offset) > kDriftLimit) offset = now;
  return pageMs / 1000 + offset + kHeadroom;
}

function tone(startMs, endMs, hz) {
  if (!context || context.state !== 'running' || muted) return;
  const earliest = context.currentTime + 0.001;
  const from = Math.max(audioTime(startMs), earliest);
  const to = audioTime(endMs);
  if (to - from < 2 * kRamp) return;
  const oscillator = context.createOscillator();
  oscillator.type = 'square';
  oscillator.frequency.value = hz;
  const gain = context.createGain();
  gain.gain.setValueAtTime(0, from);
  gain.gain.linearRampToValueAtTime(1, from + kRamp);
  gain.gain.setValueAtTime(1, to - kRamp);
  gain.gain.linearRampToValueAtTime(0, to);
  oscillator.connect(gain).connect(master);
  const voice = { oscillator: oscillator, gain: gain, from: from, to: to };
  voices.add(voice);
  oscillator.onended = function () {
    voices.delete(voice);
    gain.disconnect();
  };
  oscillator.start(from);
  oscillator.stop(to);
}

function silence(atMs) {
  if (!context) return;
  const at = Math.max(audioTime(atMs), context.currentTime);
  voices.forEach(function (voice) {
    if (voice.from >= at) {
      voice.oscillator.stop();
    } else if (voice.to > at + kRamp) {
      voice.gain.gain.cancelScheduledValues(at);
      voice.gain.gain.setValueAtTime(1, at);
      voice.gain.gain.linearRampToValueAtTime(0, at + kRamp);
      voice.oscillator.stop(at + kRamp);
    }
  });
}

function setMuted(value) {
  muted = value;
  if (master) master.gain.setTargetAtTime(muted ? 0 : kVolume, context.currentTime, 0.01);
  if (muted) silence(performance.now());
  changed();
}

export const sound = {
  start: start,
  tone: tone,
  silence: silence,
  muted: function () { return muted; },
  setMuted: setMuted,
  running: function () { return !!context && context.state === 'running'; },
  playing: function () { return !muted && !!context && context.state === 'running'; },
  onChange: function (listener) { listeners.push(listener); },
};
