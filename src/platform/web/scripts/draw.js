// The macro playground (draw.html): runs and named strings typed in the editor, the picture,
// the tool's JSON line and the equivalent command line, the commands and the glyphs (where each
// goes on the screen is draw.css's and draw-layout.js's business).
// The whole state lives in the URL fragment, as karvellon-draw's options: run= and
// string=NAME%3DTEXT repeatable in order, text=, position=, colour=, scale=, angle=, max-work=.
// Every run is made by the draw runner (the tool's own code) in a worker, a new change
// replacing a run still going. The page loads this script once its first paint is on screen
// (draw-start.js); what can wait (the glyph chart, the gallery's pictures, the copy kept for
// use offline) is begun only once the first picture is shown.
import { commandLineOf, showCommand } from './draw-command.js';
import { attach as attachEditor } from './draw-editor.js';
import { attachDrafts } from './draw-drafts.js';
import { attachExport } from './draw-export.js';
import { attachShare } from './draw-share.js';
import { attachFields } from './draw-fields.js';
import { showGallery } from './draw-gallery-list.js';
import { arrangePlayground } from './draw-layout.js';
import { showLessons } from './draw-lessons.js';
import { fragmentOf, kTextFields, parseFragment } from './draw-link.js';
import { showChart, showCommands } from './draw-reference.js';
import { attachReport } from './draw-report.js';
import { requestOf } from './draw-request.js';
import { attachRunner, startWorker } from './draw-runner.js';
import { attach as attachScrubber } from './draw-scrubber.js';
import { showStep } from './draw-steps.js';
import { keepForOffline } from './offline.js';
import { attach as attachScreen, kHeight } from './screen.js';

const byId = function (id) { return document.getElementById(id); };
const boxes = {
  runs: byId('runs'), strings: byId('strings'), withText: byId('with-text'),
  maxWork: byId('max-work'), fields: {},
};
for (const name of kTextFields) boxes.fields[name] = byId(name);
const editors = new Map([
  [boxes.runs, attachEditor(boxes.runs)],
  [boxes.strings, attachEditor(boxes.strings, { named: true })],
]);
const commandBox = byId('command');
const statusBox = byId('status');
const screen = attachScreen(byId('screen'), byId('stage'));
const fields = attachFields(boxes, editors);

// What the tests and the curious read: the last request made and the last one shown.
// `pending` while a change waits for its frame.
const api = {
  requested: 0, shown: 0, report: null, running: false, pending: false, chart: false,
  exporting: false, gallery: null,
};
window.karvellonDraw = api;

// The step the scrubber shows, or null for the finished picture; from a link's step=.
let chosenStep = null;
let current = null;  // the state of the last request made

const scrubber = attachScrubber({
  range: byId('step'), back: byId('step-back'), on: byId('step-on'), play: byId('play'),
  speed: byId('speed'), info: byId('step-info'), mark: byId('pen-mark'), canvas: screen.canvas,
}, function (step) {
  chosenStep = step;
  keepStep = true;
  // A step is kept by the worker: asked at once, it is shown within the frame.
  changed(true);
}, function () {
  return api.shown === api.requested && !api.running && !api.pending;
});

const report = attachReport({
  message: byId('message'), pointer: byId('pointer'), result: byId('result'), status: statusBox,
}, boxes, editors, function () { scrubber.none(); });

const drafts = attachDrafts(byId('draft-list'), byId('clear-drafts'), report.problem);

// Resolves once the first picture (or the reason there is none) is shown.
let firstShown;
const shownOnce = new Promise(function (resolve) { firstShown = resolve; });

const runner = attachRunner(function (message) {
  firstShown();
  api.running = false;
  screen.put(new Uint8Array(message.rgba), 0, 0, kHeight);
  report.show(current, message.report, null);
  showStep(boxes, editors, scrubber, current, message.report);
  api.report = message.report;
  api.shown = message.id;
  document.body.dataset.state = 'idle';
  // The draft is the state as typed, its finished picture (not a step of it).
  if (current.step === null) drafts.keep(fragmentOf(current), current, screen.canvas);
}, function (text) {
  firstShown();
  report.problem(text);
});

// Runs the state, or shows `problem` in place of a run when it cannot be run.
function submit(state, problem) {
  const made = problem ? { error: problem } : requestOf(state);
  current = state;
  api.requested += 1;
  runner.drop();
  api.running = false;
  if (made.error) {
    report.show(state, null, made.error);
    firstShown();
    api.shown = api.requested;
    document.body.dataset.state = 'idle';
    return;
  }
  api.running = true;
  document.body.dataset.state = 'running';
  statusBox.textContent = 'running…';
  runner.run(api.requested, made.request);
}

// ---- Changes: re-run within a frame ----

let lastFragment = window.location.hash;
let scheduled = false;
let keepStep = false;
function rerun() {
  scheduled = false;
  api.pending = false;
  // What is typed is shown finished; the scrubber starts again from the end.
  if (!keepStep) chosenStep = null;
  keepStep = false;
  const state = fields.read(chosenStep);
  lastFragment = fragmentOf(state);
  putFragment();
  showCommand(commandBox, state);
  submit(state);
}

// The address follows the state; a long one (writing a megabyte costs two frames or more) once
// typing has paused for a second and the page is idle, and at once when the page is hidden.
// currentLink() is the link of the state now, whether or not the address has it yet.
const kLongFragment = 65536;
let fragmentTimer = 0;
let fragmentDue = false;
function writeFragment() {
  clearTimeout(fragmentTimer);
  if (!fragmentDue) return;
  fragmentDue = false;
  history.replaceState(null, '', lastFragment);
}
function putFragment() {
  clearTimeout(fragmentTimer);
  fragmentDue = true;
  if (lastFragment.length <= kLongFragment) {
    writeFragment();
    return;
  }
  fragmentTimer = setTimeout(function () {
    if ('requestIdleCallback' in window) window.requestIdleCallback(writeFragment, { timeout: 2000 });
    else writeFragment();
  }, 1000);
}
document.addEventListener('visibilitychange', function () {
  if (document.visibilityState === 'hidden') writeFragment();
});
function currentLink() {
  return window.location.href.replace(/#.*$/, '') + lastFragment;
}

// Typing is taken a frame at a time; `now` runs at once (a move of the scrubber).
function changed(now) {
  if (now === true) {
    rerun();
    return;
  }
  if (scheduled) return;
  scheduled = true;
  api.pending = true;
  requestAnimationFrame(function () {
    if (scheduled) rerun();
  });
}

// A state from a link: shown as it is, the fragment left exactly as the link had it. A
// broken link is told and nothing of it runs.
function load(fragment) {
  const parsed = parseFragment(fragment);
  chosenStep = parsed.state.step;
  fields.write(parsed.state);
  const shown = fields.read(chosenStep);
  showCommand(commandBox, shown);
  submit(shown, parsed.error);
}

for (const box of [boxes.runs, boxes.strings, boxes.maxWork, boxes.withText]) {
  box.addEventListener('input', changed);
}
for (const name of kTextFields) {
  boxes.fields[name].addEventListener('input', function () {
    boxes.withText.checked = true;
    changed();
  });
}
window.addEventListener('hashchange', function () {
  if (window.location.hash === lastFragment) return;
  lastFragment = window.location.hash;
  drafts.startNew();
  load(lastFragment);
  bringPictureIntoSight();
});

// After a link is opened (a gallery entry, a lesson, a draft), the picture is in sight: where it
// is out of sight (the link was far down the page) the page scrolls just enough to show it;
// where it is in sight nothing moves.
function bringPictureIntoSight() {
  const stage = byId('stage').getBoundingClientRect();
  if (stage.top >= 0 && stage.bottom <= window.innerHeight) return;
  byId('view').scrollIntoView({ block: 'nearest' });
}

// ---- Export, the command line's copy, the reference and the gallery ----

const exporter = attachExport(byId('factor'), function () { return fields.read(chosenStep); },
  statusBox, byId('cancel-export'), report.problem, api);
byId('save').addEventListener('click', function () { exporter.save('png', '.png'); });
byId('save-animation').addEventListener('click', function () { exporter.save('gif', '.gif'); });
attachShare(byId('copy-link'), byId('share'), statusBox, currentLink, exporter.files);
byId('copy').addEventListener('click', function () {
  if (navigator.clipboard) navigator.clipboard.writeText(commandLineOf(commandBox)).catch(function () {});
});

showCommands(byId('commands'), boxes);
const drawGallery = showGallery(byId('gallery-entries'), report.problem, api);
showLessons(byId('lesson-list'));

// ---- Start: the link's state, or an example ----

const kExample = '#run=C1BM100%2C100&run=X%7BBOX%7D&run=BF5P5%2C1&string=BOX%3DR20D20L20U20';
// A visit without a link goes on with the last draft.
if (window.location.hash.length > 1) {
  load(window.location.hash);
} else if (drafts.latest()) {
  drafts.continueLatest();
  lastFragment = drafts.latest();
  history.replaceState(null, '', lastFragment);
  load(lastFragment);
} else {
  load(kExample);
}

arrangePlayground();

// After the first picture: the chart, from a worker of its own, gone once it is drawn; the
// gallery's pictures; the copy of every file for use offline.
shownOnce.then(function () {
  const chartWorker = startWorker(function (message) {
    if (message.type !== 'chart') return;
    showChart(byId('glyphs'), boxes, message);
    api.chart = true;
    chartWorker.terminate();
  }, report.problem);
  chartWorker.postMessage({ type: 'chart', id: 0 });
  drawGallery();
});
keepForOffline(shownOnce);
