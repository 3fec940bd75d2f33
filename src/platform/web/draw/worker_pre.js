// The playground's worker, before the draw module: tells the worker code when the module is up.
/* exported Module -- the module's own code, after this, reads it */
var Module = {
  onRuntimeInitialized: function () {
    self.karvellonDrawReady = true;
    if (self.karvellonDrawStart) self.karvellonDrawStart();
  },
};
