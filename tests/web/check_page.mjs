// The page's options and pacing:
// - options the device does not take, or that mean nothing in a page, stop
//   the program at once with the device's message shown;
// - paced, frames come at 59.8261 a second: frame j is presented once j - 1
//   periods have passed since power-on, and no more than a pass later, so
//   from a moment frame k shows to the one frame 60 does at least 58 - k
//   periods pass. Only this lower bound is firm; a busy machine can only
//   make the page slower;
// - the canvas is scaled by the largest whole number of device pixels that
//   fits the window (at least 1), with nearest-neighbour sampling.
//   node check_page.mjs --site DIR
import { parseArgs } from "node:util";

import { fail, launchBrowser, openPage, serve, waitUntilStopped } from "./page.mjs";

const { values: options } = parseArgs({ options: { site: { type: "string" } } });

const refused = [
  ["?frames=0", "dsspin: option --frames: '0' is not a whole number of frames, 1 or more"],
  ["?frames", "dsspin: option --frames needs a value"],
  ["?bogus", "dsspin: unknown option '--bogus'"],
  ["?unpaced=1", "dsspin: option --unpaced takes no value"],
  ["?save-vram=vram.bin", "dsspin: a page takes only ?frames=N and ?unpaced"],
  ["?headless", "dsspin: a page takes only ?frames=N and ?unpaced"],
];

// [window width, height, device pixel ratio, device pixels per DS pixel]
const scales = [[300, 400, 1, 1], [900, 900, 1, 2], [1400, 1300, 1, 3], [900, 900, 2, 4],
                [700, 700, 1.5, 2]];

const browser = await launchBrowser();
const server = await serve(options.site);
try {
  for (const [query, message] of refused) {
    const { page } = await openPage(browser, server.address + query);
    await waitUntilStopped(page, 20000);
    const seen = await page.evaluate(() => ({
      status: window.dsspin.status, frame: window.dsspin.frame,
      shown: document.getElementById("status").textContent }));
    if (seen.status !== 1 || seen.frame !== 0 || seen.shown !== message)
      fail(`${query}: status ${seen.status}, frame ${seen.frame}, shows "${seen.shown}"; ` +
           `expected status 1, frame 0, "${message}"`);
    await page.close();
  }

  for (const [width, height, deviceScaleFactor, scale] of scales) {
    const page = await browser.newPage();
    await page.setViewport({ width, height, deviceScaleFactor });
    await page.goto(`${server.address}?frames=1`);
    const seen = await page.evaluate(() => {
      const canvas = document.getElementById("screens");
      const box = canvas.getBoundingClientRect();
      return { width: box.width * devicePixelRatio, height: box.height * devicePixelRatio,
               rendering: getComputedStyle(canvas).imageRendering };
    });
    // Layout rounds CSS sizes to 1/64 pixel.
    if (Math.abs(seen.width - 256 * scale) > 0.5 || Math.abs(seen.height - 384 * scale) > 0.5 ||
        seen.rendering !== "pixelated")
      fail(`a ${width} x ${height} window at ratio ${deviceScaleFactor}: canvas ${seen.width} x ` +
           `${seen.height} device pixels, ${seen.rendering}; expected ${256 * scale} x ${384 * scale}, pixelated`);
    await page.close();
  }

  const PERIOD_MS = 1000 / 59.8261;
  const { page } = await openPage(browser, `${server.address}?frames=60`);
  // Timed in the page, by its clock, with the frame read at the same moment.
  const { firstFrame, elapsed } = await page.evaluate(async () => {
    const tick = () => new Promise(resolve => setTimeout(resolve, 1));
    while (window.dsspin.frame < 1)
      await tick();
    const firstFrame = window.dsspin.frame, first = performance.now();
    while (!window.dsspin.stopped)
      await tick();
    return { firstFrame, elapsed: performance.now() - first };
  });
  const frame = await page.evaluate(() => window.dsspin.frame);
  if (frame !== 60)
    fail(`paced, the page stopped at frame ${frame}, not 60`);
  const least = (58 - firstFrame) * PERIOD_MS - 1; // 1 ms: the clock's slack
  if (elapsed < least)
    fail(`paced, frames ${firstFrame} to 60 took ${elapsed.toFixed(0)} ms, less than ${least.toFixed(0)} ms`);
  else
    console.log(`paced: frames ${firstFrame} to 60 in ${elapsed.toFixed(0)} ms (at least ${least.toFixed(0)} ms)`);
} finally {
  await browser.close();
  server.stop();
}
