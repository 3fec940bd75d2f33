// Lighthouse's figures that do not depend on the machine's speed, on both pages with both
// presets: accessibility, best practices and SEO at 100, layout shift at most 0.01, and none
// at all on the show's page (its picture's and its controls' room is kept from the start).
// Performance is printed, not held: it measures this machine as much as the pages.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { audit, describe } from './audit.mjs';

test('Lighthouse: full marks where the machine does not count, no layout shift', async (t) => {
  const rows = await audit();
  for (const row of rows) t.diagnostic(describe(row));
  for (const row of rows) {
    const what = `${row.page} (${row.preset})`;
    assert.deepEqual(row.failing, [], `${what}: audits short of full marks`);
    for (const id of ['accessibility', 'best-practices', 'seo']) assert.equal(row[id], 100, `${what}: ${id}`);
    assert.ok(row.cls <= 0.01, `${what}: layout shift ${row.cls}`);
    if (row.page === 'index.html') assert.equal(row.cls, 0, `${what}: layout shift ${row.cls}`);
  }
});
