// The show's page settings, read from its address: ?trace (every trace line to the console and
// window.karvellonTrace), ?mute (start without sound), ?scale=N (N device pixels a picture
// pixel, 1 to 16, as far as it fits), ?pixel-exact (whole device pixels a pixel only), ?loop
// (the show starts again after its closing pause, forever).

export function readSettings(search) {
  const query = new URLSearchParams(search);
  const settings = {
    tracing: query.has('trace'),
    looping: query.has('loop'),
    muted: query.has('mute'),
    exact: query.has('pixel-exact'),
    scale: 0,
    // Why the picture is not as the address asked, or ''.
    scaleNote: '',
  };
  if (query.has('scale')) {
    const asked = query.get('scale');
    if (/^[0-9]+$/.test(asked) && Number(asked) >= 1 && Number(asked) <= 16) {
      settings.scale = Number(asked);
    } else {
      settings.scaleNote =
          'scale=' + asked + ' is not a whole number from 1 to 16: the picture fits the window';
    }
  }
  return settings;
}
