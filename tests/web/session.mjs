// What every browser test file shares: the pages served and Debian's Chromium started before
// its tests and both closed after them, and, when a name is given, a folder of its own for the
// files it writes, removed at the end. Read `server`, `browser` and `work` inside the tests.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before } from 'node:test';

import { launch, serve } from './harness.mjs';

export function sharedSession(workName) {
  const session = {
    server: null,
    browser: null,
    work: workName ? mkdtempSync(path.join(tmpdir(), `${workName}-`)) : null,
  };
  before(async () => {
    [session.server, session.browser] = await Promise.all([serve(), launch()]);
  });
  after(async () => {
    await session.browser?.close();
    await session.server?.close();
    if (session.work) rmSync(session.work, { recursive: true, force: true });
  });
  return session;
}
