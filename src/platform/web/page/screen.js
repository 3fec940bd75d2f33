// The 640 x 480 picture on a page: a canvas shown at the largest whole number of device pixels
// a picture pixel that fits its stage, centred on black, re-fitted when the page changes size;
// full screen, and the picture saved as a PNG. Shared by the pages that show a picture.
'use strict';

window.KarvellonScreen = (function () {
  const kWidth = 640;
  const kHeight = 480;

  // canvas: the 640 x 480 canvas; stage: the black box it is centred in.
  // options.scale: a fixed number of device pixels a picture pixel (0 or absent: fit).
  function attach(canvas, stage, options) {
    const fixedScale = (options && options.scale) || 0;
    canvas.width = kWidth;
    canvas.height = kHeight;
    const context = canvas.getContext('2d', { alpha: false });
    context.fillStyle = '#000';
    context.fillRect(0, 0, kWidth, kHeight);
    let scale = 0;

    function fit() {
      const ratio = window.devicePixelRatio || 1;
      const box = stage.getBoundingClientRect();
      const width = Math.floor(box.width * ratio);
      const height = Math.floor(box.height * ratio);
      const fits = Math.min(width / kWidth, height / kHeight);
      // Whole device pixels a picture pixel; a stage smaller than the picture gets a
      // fraction, 4:3 kept.
      scale = fixedScale || (fits >= 1 ? Math.floor(fits) : fits);
      const w = kWidth * scale;
      const h = kHeight * scale;
      const left = Math.max(0, Math.floor((width - w) / 2));
      const top = Math.max(0, Math.floor((height - h) / 2));
      canvas.style.width = w / ratio + 'px';
      canvas.style.height = h / ratio + 'px';
      canvas.style.left = left / ratio + 'px';
      canvas.style.top = top / ratio + 'px';
    }

    // A change of zoom or a move to another screen changes the ratio but not always the size.
    let ratioQuery = null;
    function watchRatio() {
      if (ratioQuery) ratioQuery.removeEventListener('change', onRatio);
      ratioQuery = window.matchMedia('(resolution: ' + (window.devicePixelRatio || 1) + 'dppx)');
      ratioQuery.addEventListener('change', onRatio);
    }
    function onRatio() {
      watchRatio();
      fit();
    }
    watchRatio();
    window.addEventListener('resize', fit);
    document.addEventListener('fullscreenchange', fit);
    if (window.ResizeObserver) new ResizeObserver(fit).observe(stage);
    fit();

    function toggleFullScreen() {
      if (document.fullscreenElement) {
        document.exitFullscreen().catch(function () {});
      } else if (stage.requestFullscreen) {
        stage.requestFullscreen().catch(function () {});
      }
    }
    stage.addEventListener('dblclick', function (event) {
      event.preventDefault();
      toggleFullScreen();
    });

    return {
      canvas: canvas,
      fit: fit,
      scale: function () { return scale; },
      toggleFullScreen: toggleFullScreen,
      // Rows [firstRow, firstRow + rows) from `heap` at `at`: 640 RGBA colours a row.
      put: function (heap, at, firstRow, rows) {
        const bytes = new Uint8ClampedArray(heap.buffer, at, kWidth * rows * 4);
        context.putImageData(new ImageData(bytes, kWidth, rows), 0, firstRow);
      },
      // Downloads the picture as a PNG named after `stem` and the local date and time.
      save: function (stem) {
        canvas.toBlob(function (blob) {
          if (blob) download(blob, stem, '.png');
        }, 'image/png');
      },
    };
  }

  // Downloads `blob` as STEM-YYYYMMDD-HHMMSS followed by `ending` (local date and time).
  function download(blob, stem, ending) {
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
  }

  return { attach: attach, download: download, width: kWidth, height: kHeight };
})();
