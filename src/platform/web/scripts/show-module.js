// How the show's module gets its compiled code (Module.instantiateWasm). Served over HTTP(S),
// karvellon.wasm is compiled as it streams in, off the main thread. Opened from disk a page
// may not fetch a file, so the same bytes come as base64 in a script (karvellon-wasm.js),
// decoded in slices small enough to keep every task of the main thread short.

const kSlice = 64 * 1024;  // base64 characters decoded in one task, where it takes a loop

function yieldToPage() {
  return new Promise(function (resolve) { setTimeout(resolve, 0); });
}

function loadScript(src) {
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

async function fromDisk(imports) {
  await loadScript('karvellon-wasm.js');
  const bytes = await decodeBase64(window.karvellonWasm);
  delete window.karvellonWasm;
  return WebAssembly.instantiate(bytes, imports);
}

async function overHttp(imports) {
  const response = fetch('karvellon.wasm');
  try {
    return await WebAssembly.instantiateStreaming(response, imports);
  } catch {
    // A server that does not call it application/wasm: compiled whole once it is in.
    const bytes = await (await response).arrayBuffer();
    return WebAssembly.instantiate(bytes, imports);
  }
}

// Loads the show's module (karvellon.js, which calls Module.instantiateWasm). Added by this
// script rather than named in the page, it is compiled while it streams in and runs in a task
// of its own, not in the one that parses the page.
export function loadModule() {
  loadScript('karvellon.js').catch(function (error) {
    console.error('karvellon: ' + error.message);
  });
}

// Module.instantiateWasm: compiles the module and hands the instance to `receive`.
export function instantiateWasm(imports, receive) {
  const made = /^https?:$/.test(window.location.protocol) ? overHttp(imports) : fromDisk(imports);
  made.then(function (result) {
    receive(result.instance, result.module);
  }, function (error) {
    console.error('karvellon: the module did not start: ' + error.message);
  });
  return {};
}
