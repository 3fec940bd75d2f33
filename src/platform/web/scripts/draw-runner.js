// The draw runner (the tool's own code) in Web Workers, so that no run ever holds the page: a
// runaway macro is stopped by the work limit there, and a new request replaces a run still
// going. Nothing of it is fetched before the page has painted its first frame. The worker's
// script is a string (window.karvellonDrawWorkerSource, set by draw-worker.js), so that it
// starts also when the page is opened from disk. Its WebAssembly is compiled here once, as
// draw-module.wasm streams in (from disk: its base64 copy in draw-wasm.js), and every worker is
// handed the compiled module.
import { bytesFromScript, fromHttp, loadScript, overHttp } from './wasm-source.js';

let compiled = null;  // the promise of the compiled module
let script = null;  // the promise of the worker's script, as a URL kept for every worker

// Resolves once the page has shown its first frame (or soon, where it gets no frames, out of
// sight).
function afterFirstPaint() {
  return new Promise(function (resolve) {
    requestAnimationFrame(function () { setTimeout(resolve, 0); });
    setTimeout(resolve, 250);
  });
}

async function compile() {
  if (overHttp()) {
    return fromHttp('draw-module.wasm', function (response) { return WebAssembly.compileStreaming(response); },
                    function (bytes) { return WebAssembly.compile(bytes); });
  }
  return WebAssembly.compile(await bytesFromScript('draw-wasm.js', 'karvellonDrawWasm'));
}

async function workerScript() {
  await loadScript('draw-worker.js');
  const url = URL.createObjectURL(new Blob([window.karvellonDrawWorkerSource], { type: 'text/javascript' }));
  delete window.karvellonDrawWorkerSource;
  return url;
}

function compiledModule() {
  if (!compiled) compiled = afterFirstPaint().then(compile);
  return compiled;
}

// A worker of its own; onMessage(data) gets what it sends, onProblem(text) that it stopped.
// What it is sent before its script is in is kept and sent on once it is.
export function startWorker(onMessage, onProblem) {
  if (!script) script = afterFirstPaint().then(workerScript);
  let worker = null;
  let waiting = [];
  let ended = false;
  Promise.all([script, compiledModule()]).then(function ([url, module]) {
    if (ended) return;
    worker = new Worker(url);
    worker.onmessage = function (event) { onMessage(event.data); };
    worker.onerror = function (event) {
      event.preventDefault();
      onProblem('The runner stopped: ' + (event.message || 'unknown error'));
    };
    worker.postMessage({ type: 'module', module: module });
    for (const message of waiting) worker.postMessage(message);
    waiting = null;
  }, function (error) {
    onProblem('The runner could not start: ' + error.message);
  });
  return {
    postMessage: function (message) {
      if (worker) worker.postMessage(message);
      else if (!ended) waiting.push(message);
    },
    terminate: function () {
      ended = true;
      waiting = [];
      if (worker) worker.terminate();
    },
  };
}

// Runs one request at a time: onResult(message) gets the result of the last one asked for,
// never of one it replaced.
export function attachRunner(onResult, onProblem) {
  let wanted = 0;  // the id of the last request
  let busy = false;
  // The worker that runs requests, and a spare that is ready to take over from one that is
  // still busy with a request nobody wants any more.
  function make() {
    const worker = startWorker(function (message) {
      if (message.type !== 'result' || worker !== current || message.id !== wanted) return;
      busy = false;
      onResult(message);
    }, onProblem);
    return worker;
  }
  let current = make();
  let spare = make();

  return {
    // Drops the run going, if any: the spare takes over at once.
    drop: function () {
      if (!busy) return;
      current.terminate();
      current = spare;
      spare = make();
      busy = false;
    },
    run: function (id, request) {
      wanted = id;
      busy = true;
      current.postMessage({ type: 'run', id: id, request: request });
    },
  };
}
