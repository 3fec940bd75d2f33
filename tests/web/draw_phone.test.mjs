// The playground on a phone: at every phone width, while it loads, while a run goes and once
// it is idle, every control's words fit inside it, none is off screen, the page never scrolls
// sideways, and each control (a check box by its label) is a 44 px touch target.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { finish, openPage } from './harness.mjs';
import { sharedSession } from './session.mjs';

const session = sharedSession();

const kWidths = [320, 360, 390, 412];

// What overflows, is cut, is off screen sideways or is too small to touch.
function controlFaults() {
  const faults = [];
  const root = document.documentElement;
  if (root.scrollWidth > root.clientWidth) faults.push(`the page scrolls sideways: ${root.scrollWidth} > ${root.clientWidth}`);
  for (const control of document.querySelectorAll('button, select, input, a, summary')) {
    if (control.offsetWidth === 0 || control.closest('[hidden]')) continue;
    const name = `${control.tagName.toLowerCase()}${control.id ? '#' + control.id : ''} "${control.textContent.trim().slice(0, 30)}"`;
    if (control.tagName !== 'INPUT' && control.scrollWidth > control.clientWidth) {
      faults.push(`${name} is cut: ${control.scrollWidth} > ${control.clientWidth} px wide`);
    }
    const target = control.type === 'checkbox' ? control.closest('label') : control;
    const box = target.getBoundingClientRect();
    if (box.left < -0.5 || box.right > window.innerWidth + 0.5) faults.push(`${name} is off screen: ${box.left} to ${box.right}`);
    if (box.width < 44 || box.height < 44) faults.push(`${name} is ${box.width} x ${box.height} px`);
  }
  return faults;
}

for (const width of kWidths) {
  test(`every control of the playground fits at ${width} CSS px, loading, running and idle`, async () => {
    let release;
    const held = new Promise((resolve) => { release = resolve; });
    const page = await openPage(session.browser, session.server.url + 'draw.html', {
      viewport: { width, height: 780 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true,
      waitUntil: 'commit',
      // The runner's script is held back, so the page is seen while it loads.
      prepare: (p) => p.route('**/draw-module.js', async (route) => {
        await held;
        await route.continue();
      }),
    });
    await page.waitForSelector('#controls');
    // The first run is asked for and waits for the runner: no picture yet.
    assert.equal(await page.evaluate(() => window.karvellonDraw ? window.karvellonDraw.shown : 0), 0);
    assert.deepEqual(await page.evaluate(controlFaults), [], `${width} px, loading`);
    release();
    await page.waitForFunction(() => window.karvellonDraw && window.karvellonDraw.shown > 0 && window.karvellonDraw.chart);
    // A change, looked at the moment its run starts.
    const running = await page.evaluate((look) => new Promise((resolve) => {
      const faults = new Function('return ' + look)();
      new MutationObserver((changes, observer) => {
        if (document.body.dataset.state !== 'running') return;
        observer.disconnect();
        resolve(faults());
      }).observe(document.body, { attributes: true, attributeFilter: ['data-state'] });
      const runs = document.getElementById('runs');
      runs.value += '\nR40D40L40U40';
      runs.dispatchEvent(new Event('input', { bubbles: true }));
    }), controlFaults.toString());
    assert.deepEqual(running, [], `${width} px, running`);
    await page.waitForFunction(() => document.body.dataset.state === 'idle' && window.karvellonDraw.shown === window.karvellonDraw.requested);
    assert.deepEqual(await page.evaluate(controlFaults), [], `${width} px, idle`);
    await finish(page);
  });
}
