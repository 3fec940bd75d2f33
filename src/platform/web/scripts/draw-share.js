// The playground's link handed on: "Copy link" puts the whole link, fragment and all, on the
// clipboard (an installed app has no address bar to copy it from); "Share", where the browser
// has a share sheet, hands over the link and the picture and animation last saved.

// copy, share: the buttons; status: where it says what happened; link(): the link of the state
// now; files(): the files to share.
export function attachShare(copy, share, status, link, files) {
  copy.addEventListener('click', function () {
    const whole = link();
    const failed = function () { status.textContent = 'The link could not be copied: select it in the address bar.'; };
    if (!navigator.clipboard || !navigator.clipboard.writeText) {
      failed();
      return;
    }
    navigator.clipboard.writeText(whole).then(function () {
      status.textContent = 'Link copied (' + whole.length.toLocaleString('en') + ' characters).';
    }, failed);
  });

  if (typeof navigator.share !== 'function') return;
  share.hidden = false;
  share.addEventListener('click', function () {
    const data = { title: document.title, url: link() };
    const saved = files();
    if (saved.length > 0 && navigator.canShare && navigator.canShare({ files: saved })) data.files = saved;
    navigator.share(data).then(function () {
      status.textContent = data.files ? 'Shared the link and the files saved.' : 'Shared the link.';
    }, function (error) {
      if (error && error.name === 'AbortError') return;
      status.textContent = 'Not shared: ' + (error && error.message ? error.message : 'refused');
    });
  });
}
