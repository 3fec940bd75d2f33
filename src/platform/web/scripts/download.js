// A file made in the page handed to the browser's downloads, named for when it was made.

// Downloads `blob` as STEM-YYYYMMDD-HHMMSS followed by `ending` (local date and time), and
// gives that name back, so that the same file can be shared under it.
export function download(blob, stem, ending) {
  const now = new Date();
  const two = function (n) { return String(n).padStart(2, '0'); };
  const link = document.createElement('a');
  link.download = stem + '-' + now.getFullYear() + two(now.getMonth() + 1) +
      two(now.getDate()) + '-' + two(now.getHours()) + two(now.getMinutes()) +
      two(now.getSeconds()) + ending;
  link.href = URL.createObjectURL(blob);
  document.body.appendChild(link);
  link.click();
  link.remove();
  setTimeout(function () { URL.revokeObjectURL(link.href); }, 10000);
  return link.download;
}
