// The draw runner (the tool's own code) in Web Workers, so that no run ever holds the page: a
// runaway macro is stopped by the work limit there, and a new request replaces a run still
// going. The worker's script is a string (window.karvellonDrawWorkerSource, from
// draw-worker.js), so that it starts also when the page is opened from disk; its WebAssembly
// (window.karvellonDrawWasm, base64) is compiled here once, and every worker is handed the
// compiled module.

let compiled = null;  // the promise of the compiled module
let scriptUrl = null;  // the worker's script, as a URL kept for every worker

function compiledModule() {
  if (!compiled) {
    const text = atob(window.karvellonDrawWasm);
    const bytes = new Uint8Array(text.length);
    for (let i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i);
    compiled = WebAssembly.compile(bytes);
  }
  return compiled;
}

// A worker of its own; onMessage(data) gets what it sends, onProblem(text) that it stopped.
export function startWorker(onMessage, onProblem) {
  if (!scriptUrl) {
    scriptUrl = URL.createObjectURL(new Blob([window.karvellonDrawWorkerSource],
                                             { type: 'text/javascript' }));
  }
  const worker = new Worker(scriptUrl);
  worker.onmessage = function (event) { onMessage(event.data); };
  worker.onerror = function (event) {
    event.preventDefault();
    onProblem('The runner stopped: ' + (event.message || 'unknown error'));
  };
  compiledModule().then(function (module) {
    worker.postMessage({ type: 'module', module: module });
  }, function (error) {
    onProblem('The runner could not start: ' + error.message);
  });
  return worker;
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
