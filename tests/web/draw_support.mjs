// What the playground's tests share: karvellon-draw run as a shell would, the page waited for
// until it shows its latest request, and the digests of its picture and of a PNG.
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import path from 'node:path';

import { binDir, kPatience } from './harness.mjs';

const draw = path.join(binDir, 'karvellon-draw');

// What a program printed (without the last newline) and its exit status.
export function output(file, args, options = {}) {
  try {
    const line = execFileSync(file, args, { encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'], ...options });
    return { line: line.trimEnd(), status: 0 };
  } catch (error) {
    if (typeof error.status !== 'number') throw error;
    return { line: error.stdout.trimEnd(), status: error.status };
  }
}

// The tool's JSON line and exit status; with `png`, also its picture.
export function runTool(args, png) {
  return output(draw, png ? ['--png', png, ...args] : args);
}

// Waits until the page shows the result of its latest request; returns what it shows.
export async function settled(page, after = 0) {
  await page.waitForFunction(
    (seen) => {
      const api = window.karvellonDraw;
      return api && api.requested > seen && api.shown === api.requested && !api.running &&
        !api.pending;
    },
    after, { timeout: kPatience, polling: 20 });
  return page.evaluate(() => ({
    requested: window.karvellonDraw.requested,
    result: document.getElementById('result').textContent,
    message: document.getElementById('message').textContent,
    command: document.getElementById('command').textContent,
    hash: window.location.hash,
  }));
}

export async function canvasDigest(page) {
  return page.evaluate(() => window.karvellonPictures.digest(document.getElementById('screen')));
}

export async function pngDigest(page, file) {
  return page.evaluate((png) => window.karvellonPictures.decode(png), readFileSync(file).toString('base64'));
}

// The tool's arguments for a playground link's fragment (draw-link.js writes them).
export function linkArgs(fragment) {
  const args = [];
  const runs = [];
  for (const part of fragment.replace(/^#/, '').split('&')) {
    const equals = part.indexOf('=');
    const key = part.slice(0, equals);
    const value = decodeURIComponent(part.slice(equals + 1));
    if (key === 'run') runs.push(value);
    else if (key === 'string') args.push('--string', value);
    else if (key === 'step') args.push('--steps', value);
    else args.push(`--${key}`, value);
  }
  return runs.some((run) => run.startsWith('-')) ? [...args, '--', ...runs] : [...args, ...runs];
}
