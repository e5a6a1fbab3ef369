// The page's options and pacing:
// - settings the device does not take, or that mean nothing in a page, or
//   that hold a character that does not print, stop the program at once
//   with a message that names the setting as typed, escaped;
// - the page reports the settings as the program took them (paced or not,
//   the frame it stops at) and runs by them: paced, frames come at 59.8261
//   a second: frame j is presented once j - 1 periods have passed since
//   power-on, and no more than a pass later, so from a moment frame k shows
//   to the one frame N does at least N - 2 - k periods pass (only this
//   lower bound is firm; a busy machine can only make the page slower);
//   unpaced, the frames outrun that bound and the page says "unpaced";
//   either way it stops at frame N of ?frames=N; it asks for its own three
//   files and nothing else;
// - the canvas is scaled by the largest whole number of device pixels that
//   fits the window (at least 1), with nearest-neighbour sampling, also
//   fullscreen (by F and by its button), where the page's text takes no
//   room;
// - the controls: pause (P) holds the program at its frame, one frame (N)
//   while paused shows exactly one more (ten presses in a burst, ten
//   more), resume runs on, restart (R and its button) starts the program
//   again; the frame counter shows the frame, the status says it runs from
//   the first frame on (after a restart too), the tab's title stays as it
//   is, the canvas has a label;
// - opened as a file://, the page says it must be served.
//   node check_page.mjs --site DIR
import { parseArgs } from "node:util";

import { fail, launchBrowser, openPage, serve, waitUntilStopped } from "./page.mjs";

const { values: options } = parseArgs({ options: { site: { type: "string" } } });

const refused = [
  ["?frames=0", "dsspin: setting frames: '0' is not a whole number of frames, 1 or more"],
  ["?frames", "dsspin: setting frames needs a value"],
  ["?frames&unpaced", "dsspin: setting frames needs a value"],
  ["?frames=", "dsspin: setting frames needs a value"],
  ["?bogus", "dsspin: unknown setting 'bogus'"],
  ["?bogus=1", "dsspin: unknown setting 'bogus'"],
  ["?unpaced=1", "dsspin: setting unpaced takes no value"],
  ["?save-vram=vram.bin", "dsspin: a page takes only ?frames=N and ?unpaced"],
  ["?headless", "dsspin: a page takes only ?frames=N and ?unpaced"],
  ["?%", "dsspin: the address's query '?%' is not valid percent-encoding"],
  // A NUL or a line break would split the value into words on its way.
  ["?frames=3%00", "dsspin: the setting 'frames=3<U+0000>' holds a character that does not print"],
  ["?frames=3%0A--unpaced",
   "dsspin: the setting 'frames=3<U+000A>--unpaced' holds a character that does not print"],
  ["?unpaced&frames=%E2%80%AE9",
   "dsspin: the setting 'frames=<U+202E>9' holds a character that does not print"],
  ["?frames=%E0%A4%A", "dsspin: the address's query '?frames=%E0%A4%A' is not valid percent-encoding"],
];

// [window width, height, device pixel ratio, device pixels per DS pixel]
// The page's text takes about 200 pixels of the height.
const scales = [[300, 400, 1, 1], [900, 800, 1, 1], [900, 1000, 1, 2], [1400, 1400, 1, 3],
                [900, 1000, 2, 4], [700, 800, 1.5, 2]];

const sleep = ms => new Promise(resolve => setTimeout(resolve, ms));
const until = (page, condition, argument) =>
  page.waitForFunction(condition, { polling: 10, timeout: 10000 }, argument);
const shown = page => page.evaluate(() => ({
  frame: window.dsspin.frame, paused: window.dsspin.paused,
  counter: document.getElementById("counter").textContent }));

async function checkControls() {
  const { page } = await openPage(browser, server.address);
  const title = await page.title();
  await until(page, () => window.dsspin.frame >= 5);
  const look = await page.evaluate(() => ({
    heading: document.querySelector("h1").textContent,
    about: document.getElementById("about").textContent,
    label: document.getElementById("screens").getAttribute("aria-label") }));
  if (look.heading !== "dsspin" || !look.about.includes("rocket") || !look.label)
    fail(`the page's heading "${look.heading}", text "${look.about}", canvas label "${look.label}"`);

  await page.keyboard.press("p");
  await until(page, () => window.dsspin.paused);
  const held = (await shown(page)).frame;
  await sleep(500);
  let seen = await shown(page);
  if (seen.frame !== held || seen.counter !== `frame ${held}`)
    fail(`paused at frame ${held}, then frame ${seen.frame}, the counter "${seen.counter}"`);

  for (const [how, act] of [["N", () => page.keyboard.press("n")],
                            ["the one-frame button", () => page.click("#step")]]) {
    const before = (await shown(page)).frame;
    await act();
    await until(page, frame => window.dsspin.frame > frame, before);
    await sleep(300);
    seen = await shown(page);
    if (seen.frame !== before + 1 || !seen.paused || seen.counter !== `frame ${before + 1}`)
      fail(`${how} while paused: from frame ${before} to ${seen.frame}, paused ${seen.paused}, ` +
           `the counter "${seen.counter}"; expected one frame more, still paused`);
  }

  // Ten presses faster than frames are shown: ten frames, not fewer.
  const beforeBurst = (await shown(page)).frame;
  for (let press = 0; press < 10; press++)
    await page.keyboard.press("n");
  await until(page, frame => window.dsspin.frame >= frame + 10, beforeBurst).catch(() => {});
  await sleep(300);
  seen = await shown(page);
  if (seen.frame !== beforeBurst + 10 || !seen.paused)
    fail(`ten N in a burst while paused: from frame ${beforeBurst} to ${seen.frame}, paused ${seen.paused}; ` +
         `expected ten frames more, still paused`);

  await page.click("#pause");
  await until(page, frame => !window.dsspin.paused && window.dsspin.frame > frame + 70, held);
  if (await page.title() !== title || title.includes("fps"))
    fail(`the tab's title changed from "${title}" to "${await page.title()}"`);

  // Tall enough for scale 2 fullscreen, and not beside the page's text.
  await page.setViewport({ width: 1024, height: 800 });
  for (const [how, act] of [["F", () => page.keyboard.press("f")],
                            ["the fullscreen button", () => page.click("#fullscreen")]]) {
    await act();
    await until(page, () => document.fullscreenElement !== null)
      .catch(() => fail(`${how} did not go fullscreen`));
    await sleep(100);
    const box = await page.evaluate(() => {
      const canvas = document.getElementById("screens").getBoundingClientRect();
      return { left: canvas.left, top: canvas.top, width: canvas.width, height: canvas.height,
               screenWidth: innerWidth, screenHeight: innerHeight, ratio: devicePixelRatio };
    });
    const scale = box.width * box.ratio / 256;
    const largest = Math.floor(Math.min(box.screenWidth / 256, box.screenHeight / 384) * box.ratio);
    if (largest < 2)
      fail(`fullscreen by ${how}: the screen is ${box.screenWidth} x ${box.screenHeight}, too small to tell`);
    else if (scale !== largest || box.height * box.ratio !== 384 * scale ||
             Math.abs(2 * box.left + box.width - box.screenWidth) > 1 ||
             Math.abs(2 * box.top + box.height - box.screenHeight) > 1)
      fail(`fullscreen by ${how}: the canvas is ${JSON.stringify(box)}; expected scale ${largest}, centred`);
    await page.keyboard.press("f");
    await until(page, () => document.fullscreenElement === null);
  }

  for (const [how, act] of [["R", () => page.keyboard.press("r")],
                            ["the restart button", () => page.click("#restart")]]) {
    await until(page, () => window.dsspin && window.dsspin.frame >= 30);
    const before = (await shown(page)).frame;
    await Promise.all([page.waitForNavigation({ timeout: 10000 }), act()])
      .catch(() => fail(`${how} did not restart the page`));
    await until(page, () => window.dsspin && window.dsspin.frame >= 1);
    seen = await shown(page);
    const said = await page.evaluate(() => document.getElementById("status").textContent);
    if (seen.frame >= before)
      fail(`restarted by ${how} at frame ${before}, the program went on to frame ${seen.frame}`);
    if (!/^running$|^[0-9.]+ fps$/.test(said))
      fail(`restarted by ${how}, at frame ${seen.frame} the page says "${said}", not that it runs`);
  }
  await page.close();
}

async function checkOpenedAsFile() {
  const { page } = await openPage(browser, `file://${options.site}/index.html`);
  await waitUntilStopped(page, 5000);
  const message = await page.evaluate(() => document.getElementById("status").textContent);
  if (!message.includes("must be served") || !message.includes("dsspin-serve-web") ||
      !message.includes("scripts/serve-web"))
    fail(`opened as a file, the page says "${message}"`);
  await page.close();
}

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

  await checkControls();
  await checkOpenedAsFile();

  // [query, paced, the frame it stops at, what the page says as it starts]
  const PERIOD_MS = 1000 / 59.8261;
  const runs = [["?frames=60", true, 60, /^(running, switching off after frame 60|[0-9.]+ fps)$/],
                ["?unpaced&frames=600", false, 600,
                 /^(running, unpaced, switching off after frame 600|[0-9.]+ fps, unpaced)$/]];
  for (const [query, paced, frames, starting] of runs) {
    const { page, requests } = await openPage(browser, server.address + query);
    // Timed in the page, by its clock, with the frame read at the same moment.
    // A page that runs past its last frame is seen to at once.
    const run = await page.evaluate(async frames => {
      const tick = () => new Promise(resolve => setTimeout(resolve, 1));
      while (window.dsspin.frame < 1)
        await tick();
      const firstFrame = window.dsspin.frame, first = performance.now();
      const said = document.getElementById("status").textContent;
      while (!window.dsspin.stopped && window.dsspin.frame <= frames)
        await tick();
      return { firstFrame, said, elapsed: performance.now() - first, frame: window.dsspin.frame,
               status: window.dsspin.status, paced: window.dsspin.paced, stopsAt: window.dsspin.stopsAt,
               counter: document.getElementById("counter").textContent };
    }, frames);
    const least = (frames - 2 - run.firstFrame) * PERIOD_MS - 1; // 1 ms: the clock's slack
    const how = `${query}: frames ${run.firstFrame} to ${run.frame} in ${run.elapsed.toFixed(0)} ms`;
    if (run.paced !== paced || run.stopsAt !== frames)
      fail(`${query}: the page reports paced ${run.paced}, stopping at ${run.stopsAt}`);
    if (run.frame !== frames || run.status !== 0 || run.counter !== `frame ${frames}`)
      fail(`${query}: the page stopped at frame ${run.frame}, status ${run.status}, the counter ` +
           `"${run.counter}", not at ${frames}, 0`);
    if (!starting.test(run.said))
      fail(`${query}: at frame ${run.firstFrame} the page says "${run.said}"`);
    if (paced && run.elapsed < least)
      fail(`${how}, less than pacing allows (${least.toFixed(0)} ms)`);
    else if (!paced && run.elapsed >= least)
      fail(`${how}, no faster than pacing (${least.toFixed(0)} ms): ?unpaced did not take`);
    else
      console.log(`${how} (pacing takes at least ${least.toFixed(0)} ms)`);
    // Its own three files, and nothing from anywhere else.
    const own = [server.address + query, server.address + "dsspin.js", server.address + "dsspin.wasm"];
    const others = requests.filter(url => !own.includes(url) && !url.startsWith("data:"));
    if (others.length || !own.every(url => requests.includes(url)))
      fail(`${query}: the page asked for ${JSON.stringify(requests)}; expected its own three files alone`);
    await page.close();
  }
} finally {
  await browser.close();
  server.stop();
}
