// The playground's layout where the style sheet needs a hand: the reference is open beside the
// editor on a wide screen and folded away on a narrow one (until opened), and where the picture
// is pinned at the top, a box scrolled into view (the line one types in) stops below it.

export function arrangePlayground() {
  const wide = window.matchMedia('(min-width: 1101px)');
  const reference = document.getElementById('reference');
  function fold() {
    reference.open = wide.matches;
  }
  wide.addEventListener('change', fold);
  fold();

  // One column (as draw.css has it): the picture pinned above everything else.
  const oneColumn = window.matchMedia('(max-width: 700px)');
  const view = document.getElementById('view');
  const root = document.documentElement;
  function pinned() {
    root.style.setProperty('--pinned-height', oneColumn.matches ? view.offsetHeight + 'px' : '0px');
  }
  oneColumn.addEventListener('change', pinned);
  if (window.ResizeObserver) new ResizeObserver(pinned).observe(view);
  pinned();
}
