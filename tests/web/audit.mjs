// Lighthouse on both pages, served gzipped from 127.0.0.1, with the mobile and the desktop
// preset, in the machine's own Chromium:
//   node tests/web/audit.mjs          prints the four scores and the layout shift of each
// audit() gives the same figures to the test that holds them.
import { existsSync } from 'node:fs';
import { fileURLToPath } from 'node:url';

import * as chromeLauncher from 'chrome-launcher';
import lighthouse from 'lighthouse';
import desktopConfig from 'lighthouse/core/config/desktop-config.js';

import { serve } from './harness.mjs';

export const kPages = ['index.html', 'draw.html'];
export const kPresets = ['mobile', 'desktop'];
const kCategories = ['performance', 'accessibility', 'best-practices', 'seo'];

function chromiumPath() {
  if (process.env.KARVELLON_CHROMIUM) return process.env.KARVELLON_CHROMIUM;
  for (const file of ['/usr/bin/chromium', '/usr/bin/chromium-browser']) {
    if (existsSync(file)) return file;
  }
  return undefined;  // chrome-launcher looks for one itself
}

// One row a page and preset: { page, preset, performance, accessibility, best-practices, seo
// (0 to 100), cls, failing: the ids of the audits that cost a category other than
// performance points }.
export async function audit(pages = kPages, presets = kPresets) {
  const server = await serve(undefined, { gzip: true, cache: true });
  const chrome = await chromeLauncher.launch({
    chromePath: chromiumPath(),
    chromeFlags: ['--headless=new', '--no-sandbox', '--disable-gpu', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  });
  const rows = [];
  try {
    for (const page of pages) {
      for (const preset of presets) {
        const flags = { port: chrome.port, output: 'json', logLevel: 'error', onlyCategories: kCategories };
        const result = await lighthouse(server.url + page, flags,
          preset === 'desktop' ? desktopConfig : undefined);
        const lhr = result.lhr;
        if (lhr.runtimeError) throw new Error(`${page} (${preset}): ${lhr.runtimeError.message}`);
        const row = { page, preset };
        const failing = [];
        for (const id of kCategories) {
          const category = lhr.categories[id];
          row[id] = Math.round(category.score * 100);
          if (id === 'performance') continue;
          for (const ref of category.auditRefs) {
            const one = lhr.audits[ref.id];
            if (ref.weight > 0 && one.score !== null && one.score < 1) failing.push(`${id}: ${ref.id}`);
          }
        }
        row.cls = lhr.audits['cumulative-layout-shift'].numericValue;
        row.lcp = lhr.audits['largest-contentful-paint'].numericValue;
        row.failing = failing;
        rows.push(row);
      }
    }
  } finally {
    await chrome.kill();
    await server.close();
  }
  return rows;
}

export function describe(row) {
  return `${row.page.padEnd(11)} ${row.preset.padEnd(8)} performance ${row.performance}, ` +
    `accessibility ${row.accessibility}, best practices ${row['best-practices']}, ` +
    `SEO ${row.seo}, layout shift ${row.cls.toFixed(3)}, largest paint ${(row.lcp / 1000).toFixed(2)} s` +
    (row.failing.length ? `; short of full marks: ${row.failing.join(', ')}` : '');
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  for (const row of await audit()) console.log(describe(row));
}
