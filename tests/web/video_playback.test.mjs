// The recorder's video plays in the browser, picture and sound: Chromium's own decoders read
// the MP4 and the WebM to the end.
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { capture, kPatience, launch, openPage, serve } from './harness.mjs';

let server;
let browser;
const work = mkdtempSync(path.join(tmpdir(), 'karvellon-video-'));
let lastEvent = 0;  // seconds

before(async () => {
  const trace = path.join(work, 'trace.jsonl');
  for (const container of ['mp4', 'webm']) {
    const args = ['--video', path.join(work, `show.${container}`)];
    if (container === 'mp4') args.push('--trace', trace);
    assert.equal(capture(args), 0, `the recorder made show.${container}`);
  }
  const lines = readFileSync(trace, 'utf8').trim().split('\n');
  lastEvent = JSON.parse(lines[lines.length - 1]).t / 1e6;
  writeFileSync(path.join(work, 'index.html'), '<!doctype html><title>video</title><link rel="icon" href="data:,"><body></body>');
  [server, browser] = await Promise.all([serve(work), launch()]);
});

after(async () => {
  await browser?.close();
  await server?.close();
  rmSync(work, { recursive: true, force: true });
});

for (const container of ['mp4', 'webm']) {
  test(`Chromium plays show.${container} to its end, with its sound`, async () => {
    const page = await openPage(browser, server.url);
    const played = await page.evaluate(async ({ file, patience }) => {
      const video = document.createElement('video');
      video.muted = true;  // allowed to start without a gesture; the sound is still decoded
      video.preload = 'auto';
      document.body.append(video);
      const ended = new Promise((resolve, reject) => {
        video.addEventListener('ended', resolve);
        video.addEventListener('error', () => reject(new Error(`media error ${video.error?.code}`)));
        setTimeout(() => reject(new Error('did not end in time')), patience);
      });
      video.src = file;
      await new Promise((resolve) => video.addEventListener('loadedmetadata', resolve));
      video.playbackRate = 8;
      await video.play();
      await ended;
      return {
        width: video.videoWidth,
        height: video.videoHeight,
        duration: video.duration,
        frames: video.getVideoPlaybackQuality().totalVideoFrames,
        soundBytes: video.webkitAudioDecodedByteCount,
        pictureBytes: video.webkitVideoDecodedByteCount,
      };
    }, { file: `show.${container}`, patience: kPatience });
    assert.equal(played.width, 1280);
    assert.equal(played.height, 960);
    assert.ok(Math.abs(played.duration - lastEvent) < 1 / 30,
      `lasts ${played.duration} s, the run ${lastEvent} s`);
    assert.ok(played.frames > 0, 'frames were shown');
    assert.ok(played.pictureBytes > 0, 'the picture was decoded');
    assert.ok(played.soundBytes > 0, 'the sound was decoded');
    assert.deepEqual(page.problems, []);
    await page.context().close();
  });
}
