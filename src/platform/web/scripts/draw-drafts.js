// The playground's drafts, kept in the browser's storage as one types: the last state comes
// back on a visit without a link, and a list of the recent ones (name or first run, when, a
// small picture) opens any of them again. A link opened wins over the draft but never loses
// it: the link's state becomes a draft of its own. A full or refused storage is said once, and
// nothing typed is lost (the page never waits for the storage).

const kKey = 'karvellon-draw-drafts';
const kMostDrafts = 12;

function readAll() {
  try {
    const drafts = JSON.parse(window.localStorage.getItem(kKey) || '[]');
    return Array.isArray(drafts) ? drafts.filter((d) => d && typeof d.fragment === 'string') : [];
  } catch {
    return [];
  }
}

// A draft's name: its first run that is not empty, else its first string's name.
function nameOf(state) {
  const run = state.runs.find((r) => r.trim() !== '');
  if (run !== undefined) return run.length > 40 ? run.slice(0, 40) + '…' : run;
  if (state.strings.length > 0) return state.strings[0].split('=')[0];
  return state.withText ? state.text : '(empty)';
}

// list: the <ul>; clear: its button; tell(text): says a problem.
export function attachDrafts(list, clear, tell) {
  let drafts = readAll();
  let mine = null;  // the time that names this visit's draft, once it has one
  let told = false;
  let timer = 0;

  function show() {
    list.replaceChildren(...drafts.map(function (draft) {
      const item = document.createElement('li');
      const link = document.createElement('a');
      link.href = draft.fragment;
      const picture = document.createElement('img');
      picture.alt = '';
      picture.width = 80;
      picture.height = 60;
      if (draft.picture) picture.src = draft.picture;
      const words = document.createElement('span');
      const name = document.createElement('span');
      name.className = 'name';
      name.textContent = draft.name;
      const when = document.createElement('span');
      when.className = 'when';
      when.textContent = ' ' + new Date(draft.time).toLocaleString();
      words.append(name, when);
      link.append(picture, words);
      item.append(link);
      return item;
    }));
    clear.disabled = drafts.length === 0;
  }

  function store() {
    try {
      window.localStorage.setItem(kKey, JSON.stringify(drafts));
      return true;
    } catch (error) {
      if (!told) {
        told = true;
        tell('Drafts are not kept: the browser\'s storage is full or refused (' +
             (error && error.name ? error.name : 'refused') + '). What you type stays on the page.');
      }
      return false;
    }
  }

  // A small picture of the canvas, for the list.
  function pictureOf(canvas) {
    try {
      const small = document.createElement('canvas');
      small.width = 80;
      small.height = 60;
      const context = small.getContext('2d');
      context.imageSmoothingEnabled = true;
      context.drawImage(canvas, 0, 0, 80, 60);
      return small.toDataURL('image/png');
    } catch {
      return '';
    }
  }

  function keepNow(fragment, state, canvas) {
    const at = mine === null ? -1 : drafts.findIndex((d) => d.time === mine);
    if (at >= 0 && drafts[at].fragment === fragment) return;
    const draft = { fragment: fragment, name: nameOf(state), time: Date.now(), picture: pictureOf(canvas) };
    if (at >= 0) drafts.splice(at, 1);
    // The same state kept before is this draft now.
    drafts = drafts.filter((d) => d.fragment !== fragment);
    drafts.unshift(draft);
    mine = draft.time;
    drafts = drafts.slice(0, kMostDrafts);
    // When the storage refuses the whole list, the oldest pictures go first, then the oldest drafts.
    while (!store() && drafts.length > 1) {
      const withPicture = drafts.findLastIndex((d) => d.picture);
      if (withPicture > 0) drafts[withPicture].picture = '';
      else drafts.pop();
    }
    show();
  }

  clear.addEventListener('click', function () {
    // A draft about to be kept would bring the list back: it goes with the others.
    clearTimeout(timer);
    drafts = [];
    mine = null;
    try {
      window.localStorage.removeItem(kKey);
    } catch {
      // Nothing kept, nothing to clear.
    }
    show();
  });
  show();

  return {
    // The fragment of the last draft, or null.
    latest: function () { return drafts.length > 0 ? drafts[0].fragment : null; },
    // This visit's state, kept a moment after it was last shown (the picture is the canvas's).
    keep: function (fragment, state, canvas) {
      clearTimeout(timer);
      timer = setTimeout(function () { keepNow(fragment, state, canvas); }, 300);
    },
    // Continues the draft it was opened from.
    continueLatest: function () { if (drafts.length > 0) mine = drafts[0].time; },
    // A link opened: its state is a draft of its own, the one before stays as it was.
    startNew: function () {
      clearTimeout(timer);
      mine = null;
    },
  };
}
