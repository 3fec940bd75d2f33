// How the show's module gets its compiled code (Module.instantiateWasm): karvellon.wasm over
// HTTP(S), its base64 copy in karvellon-wasm.js when the page is opened from disk.
import { bytesFromScript, fromHttp, loadScript, overHttp } from './wasm-source.js';

async function made(imports) {
  if (overHttp()) {
    return fromHttp('karvellon.wasm',
                    function (response) { return WebAssembly.instantiateStreaming(response, imports); },
                    function (bytes) { return WebAssembly.instantiate(bytes, imports); });
  }
  return WebAssembly.instantiate(await bytesFromScript('karvellon-wasm.js', 'karvellonWasm'), imports);
}

// Loads the show's module (karvellon.js, which calls Module.instantiateWasm). Added by this
// script rather than named in the page, it is compiled while it streams in and runs in a task
// of its own, not in the one that parses the page.
export function loadModule() {
  loadScript('karvellon.js').catch(function (error) {
    console.error('karvellon: ' + error.message);
  });
}

// Module.instantiateWasm: compiles the module and hands the instance to `receive`. The runtime
// and the show start in `receive`, in a task of their own: in the one that finishes the
// compiling and makes the instance, they would make one too long for the page.
export function instantiateWasm(imports, receive) {
  made(imports).then(function (result) {
    setTimeout(function () { receive(result.instance, result.module); }, 0);
  }, function (error) {
    console.error('karvellon: the module did not start: ' + error.message);
  });
  return {};
}
