// Where a page's WebAssembly comes from. Served over HTTP(S), the .wasm file is compiled as it
// streams in, off the main thread. Opened from disk a page may not fetch a file, so the same
// bytes come as base64 in a script, decoded in slices small enough to keep every task of the
// main thread short.

const kSlice = 64 * 1024;  // base64 characters decoded in one task, where it takes a loop

function yieldToPage() {
  return new Promise(function (resolve) { setTimeout(resolve, 0); });
}

// Loads the classic script `src` (also from disk, where a page may not fetch a file).
export function loadScript(src) {
  return new Promise(function (resolve, reject) {
    const script = document.createElement('script');
    script.src = src;
    script.onload = resolve;
    script.onerror = function () { reject(new Error('cannot load ' + src)); };
    document.head.append(script);
  });
}

// The bytes of a base64 text.
export async function decodeBase64(text) {
  if (Uint8Array.fromBase64) return Uint8Array.fromBase64(text);
  const bytes = new Uint8Array(Math.floor(text.length * 3 / 4) + 3);
  let length = 0;
  for (let at = 0; at < text.length; at += kSlice) {
    if (at > 0) await yieldToPage();
    const part = atob(text.slice(at, at + kSlice));
    for (let i = 0; i < part.length; ++i) bytes[length++] = part.charCodeAt(i);
  }
  return bytes.subarray(0, length);
}

export function overHttp() {
  return /^https?:$/.test(window.location.protocol);
}

// From disk: the bytes that `script` sets as window[name], which is then let go.
export async function bytesFromScript(script, name) {
  await loadScript(script);
  const bytes = await decodeBase64(window[name]);
  delete window[name];
  return bytes;
}

// Over HTTP: `file` compiled as it streams in, by `streaming(response)`, or by `whole(bytes)`
// once it is all in where the server does not call it application/wasm.
export async function fromHttp(file, streaming, whole) {
  const response = fetch(file);
  try {
    return await streaming(response);
  } catch {
    const bytes = await (await response).arrayBuffer();
    return whole(bytes);
  }
}
