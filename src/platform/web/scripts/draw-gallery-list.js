// The playground's gallery: links to playground states (window.karvellonGallery, made at build
// time from the show's own art), each shown as a small picture the runner draws.
import { parseFragment } from './draw-link.js';
import { requestOf } from './draw-request.js';
import { startWorker } from './draw-runner.js';

// list: the gallery's <ul>; tell(text): a problem; api: the page's window.karvellonDraw (its
// `gallery` gets the reports of the pictures once drawn). Gives the function that draws the
// pictures (the entries hold their room until then).
export function showGallery(list, tell, api) {
  const entries = window.karvellonGallery || [];
  const requests = [];
  for (const entry of entries) {
    const item = document.createElement('li');
    const link = document.createElement('a');
    link.href = entry.link;
    link.title = entry.about;
    if (entry.show) link.classList.add('show');
    const canvas = document.createElement('canvas');
    canvas.width = 160;
    canvas.height = 120;
    canvas.setAttribute('aria-hidden', 'true');
    const name = document.createElement('span');
    name.textContent = entry.name;
    link.append(canvas, name);
    item.append(link);
    // What forms the show makes at run time mean (TA+ 0 and the like), under the entry.
    if (entry.forms) {
      const forms = document.createElement('small');
      forms.className = 'forms';
      forms.textContent = entry.forms;
      item.append(forms);
    }
    list.append(item);
    requests.push(requestOf(parseFragment(entry.link).state).request);
  }
  return function drawPictures() {
    if (requests.length > 0) drawWith(list, requests, tell, api);
  };
}

function drawWith(list, requests, tell, api) {
  const worker = startWorker(function (message) {
    if (message.type !== 'thumbs') return;
    worker.terminate();
    const canvases = list.querySelectorAll('canvas');
    message.pictures.forEach(function (picture, i) {
      canvases[i].getContext('2d').putImageData(
          new ImageData(new Uint8ClampedArray(picture.rgba), message.width, message.height), 0, 0);
    });
    api.gallery = message.pictures.map(function (picture) { return picture.report; });
  }, tell);
  worker.postMessage({ type: 'thumbs', id: 0, requests: requests });
}
