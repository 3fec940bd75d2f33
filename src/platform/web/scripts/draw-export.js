// The picture and the animation saved as files, written by the tool's own writers in a worker
// of their own, at the size chosen; while one is made, its progress and a Cancel button.
import { download } from './download.js';
import { requestOf } from './draw-request.js';
import { startWorker } from './draw-runner.js';

// factorBox: the size; state(): the state to save; status: where "saving…" goes; cancel: the
// Cancel button; tell(text): a problem; api: the page's window.karvellonDraw (its `exporting`
// says a file is being made). Gives {save(type, ending), files()}: files() the last picture and
// animation saved, as File objects (for sharing).
export function attachExport(factorBox, state, status, cancel, tell, api) {
  let exporting = null;  // {worker, ending, what} while a file is being made
  const saved = {};  // by type: the last file made

  function done(text) {
    if (exporting) exporting.worker.terminate();
    exporting = null;
    api.exporting = false;
    cancel.hidden = true;
    status.textContent = text;
  }

  function heard(worker, message) {
    if (!exporting || worker !== exporting.worker) return;
    if (message.type === 'progress') {
      status.textContent = exporting.what + ' ' + message.percent + ' %';
    } else if (message.type === 'failed') {
      done('');
      tell('Not saved: ' + message.problem + '.');
    } else if (message.type === 'file') {
      const gif = exporting.ending.endsWith('.gif');
      const blob = new Blob([message.bytes], { type: gif ? 'image/gif' : 'image/png' });
      const name = download(blob, 'karvellon-draw', exporting.ending);
      saved[gif ? 'gif' : 'png'] = new File([blob], name, { type: blob.type });
      done('');
    }
  }

  cancel.addEventListener('click', function () {
    if (exporting) done('Saving cancelled.');
  });

  // type: 'png' or 'gif'; ending: the file name's.
  function save(type, ending) {
    const made = requestOf(state());
    if (made.error) {
      tell(made.error);
      return;
    }
    if (exporting) exporting.worker.terminate();
    const factor = Number(factorBox.value);
    const worker = startWorker(function (message) { heard(worker, message); }, function (text) {
      done('');
      tell(text);
    });
    exporting = {
      worker: worker, ending: (factor > 1 ? '-' + factor + 'x' : '') + ending,
      what: type === 'gif' ? 'saving the animation…' : 'saving the picture…',
    };
    api.exporting = true;
    cancel.hidden = false;
    status.textContent = exporting.what;
    worker.postMessage({ type: type, id: 0, request: made.request, factor: factor });
  }

  return {
    save: save,
    files: function () { return [saved.png, saved.gif].filter(Boolean); },
  };
}
