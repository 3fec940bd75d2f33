// The playground's worker, before the draw module: tells the worker code when the module is up,
// and takes the module's code compiled: the page compiles it once and hands the compiled module
// to every worker in a message {type: 'module', module}, so that no worker decodes or compiles
// it again.
/* exported Module -- the module's own code, after this, reads it */
var Module = {
  onRuntimeInitialized: function () {
    self.karvellonDrawReady = true;
    if (self.karvellonDrawStart) self.karvellonDrawStart();
  },
  instantiateWasm: function (imports, receive) {
    self.addEventListener('message', function take(event) {
      if (!event.data || event.data.type !== 'module') return;
      self.removeEventListener('message', take);
      const module = event.data.module;
      WebAssembly.instantiate(module, imports).then(function (instance) {
        receive(instance, module);
      }, function (error) {
        setTimeout(function () { throw error; });
      });
    });
    return {};
  },
};
