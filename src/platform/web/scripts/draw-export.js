// The picture and the animation saved as files, written by the tool's own writers in a worker
// of their own, at the size chosen.
import { download } from './download.js';
import { requestOf } from './draw-request.js';
import { startWorker } from './draw-runner.js';

// factorBox: the size; state(): the state to save; status: where "saving…" goes; tell(text): a
// problem; api: the page's window.karvellonDraw (its `exporting` says a file is being made).
export function attachExport(factorBox, state, status, tell, api) {
  let exporting = null;  // {worker, ending} while a file is being made

  function exported(worker, message) {
    if (!exporting || worker !== exporting.worker || message.type !== 'file') return;
    worker.terminate();
    const type = exporting.ending.endsWith('.gif') ? 'image/gif' : 'image/png';
    download(new Blob([message.bytes], { type: type }), 'karvellon-draw', exporting.ending);
    exporting = null;
    api.exporting = false;
    status.textContent = '';
  }

  // type: 'png' or 'gif'; ending: the file name's.
  return function exportFile(type, ending) {
    const made = requestOf(state());
    if (made.error) {
      tell(made.error);
      return;
    }
    if (exporting) exporting.worker.terminate();
    const factor = Number(factorBox.value);
    const worker = startWorker(function (message) { exported(worker, message); }, tell);
    exporting = { worker: worker, ending: (factor > 1 ? '-' + factor + 'x' : '') + ending };
    api.exporting = true;
    status.textContent = 'saving…';
    worker.postMessage({ type: type, id: 0, request: made.request, factor: factor });
  };
}
