// The draw runner (the tool's own code) in Web Workers, so that no run ever holds the page: a
// runaway macro is stopped by the work limit there, and a new request replaces a run still
// going. Over HTTP(S) a worker is started from draw-module.js, which it fetches and reads on its
// own thread, whatever the page's thread is busy with. From disk, where a worker cannot be
// started from a file, its script is a string (window.karvellonDrawWorkerSource, set by
// draw-worker.js). Its WebAssembly is compiled here once, as draw-module.wasm streams in (from
// disk: its base64 copy in draw-wasm.js), and every worker is handed the compiled module.
//
// The page's first script (draw-start.js) begins all this the moment the page's first paint is
// on screen, and starts the worker that takes the first run, while the page's own script is
// still on its way. Both scripts are bundles of these modules, each with its own copy of them,
// so what was begun is kept on the window, where the second one finds it.
import { bytesFromScript, fromHttp, loadScript, overHttp } from './wasm-source.js';

function begun() {
  if (!window.karvellonDrawBegun) window.karvellonDrawBegun = {};
  return window.karvellonDrawBegun;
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

// The promises of the compiled module and of the worker's script (a URL kept for every worker),
// each begun once, at the first call. The page's own origin may start a worker from a URL only
// over HTTP(S).
function compiledModule() {
  const kept = begun();
  if (!kept.compiled) kept.compiled = compile();
  return kept.compiled;
}
function scriptUrl() {
  const kept = begun();
  if (!kept.script) kept.script = overHttp() ? Promise.resolve('draw-module.js') : workerScript();
  return kept.script;
}

// A worker, started as soon as its script is in, so that it reads that script while the module
// is still being compiled; the module is handed to it once compiled (worker.compiled: the
// promise of that, giving the error when it could not be). Until someone listens to it, what
// stops it is kept, to be told then.
function spawn() {
  return scriptUrl().then(function (url) {
    const worker = new Worker(url);
    worker.onerror = function (event) {
      event.preventDefault();
      worker.stopped = event.message || 'unknown error';
    };
    worker.compiled = compiledModule().then(function (module) {
      worker.postMessage({ type: 'module', module: module });
      return null;
    }, function (error) { return error; });
    return worker;
  });
}

// Starts the worker for the first run at once, before anyone asks for a run: the next
// startWorker() takes it (with `first`).
export function startFirstWorker() {
  const kept = begun();
  if (!kept.first) kept.first = spawn();
}

// A worker of its own; onMessage(data) gets what it sends, onProblem(text) that it stopped.
// What it is sent before its script is in is kept and sent on once it is. With `first`, the
// worker startFirstWorker() started, when there is one not yet taken.
export function startWorker(onMessage, onProblem, first) {
  const kept = begun();
  let started;
  if (first && kept.first) {
    started = kept.first;
    kept.first = null;
  } else {
    started = spawn();
  }
  let worker = null;
  let waiting = [];
  let ended = false;
  started.then(function (made) {
    if (ended) {
      made.terminate();
      return;
    }
    made.compiled.then(function (error) {
      if (error && !ended) onProblem('The runner could not start: ' + error.message);
    });
    worker = made;
    worker.onmessage = function (event) { onMessage(event.data); };
    worker.onerror = function (event) {
      event.preventDefault();
      onProblem('The runner stopped: ' + (event.message || 'unknown error'));
    };
    if (worker.stopped) onProblem('The runner stopped: ' + worker.stopped);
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
  // still busy with a request nobody wants any more. The spare is started with the first
  // result (or when a run is dropped before that), so that until then the first run has the
  // processor to itself.
  function make(first) {
    const worker = startWorker(function (message) {
      if (message.type !== 'result' || worker !== current || message.id !== wanted) return;
      busy = false;
      if (!spare) spare = make();
      onResult(message);
    }, onProblem, first);
    return worker;
  }
  let current = make(true);
  let spare = null;

  return {
    // Drops the run going, if any: the spare takes over at once.
    drop: function () {
      if (!busy) return;
      current.terminate();
      current = spare || make();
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
