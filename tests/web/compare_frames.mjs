// A page's canvas after ?frames=N&unpaced against the host device's
// --screenshot of the same program after --frames N: every pixel of both
// screens, bit for bit. The page is the demo's unless --page names another.
//   node compare_frames.mjs --site DIR --host PROGRAM --frames N --work DIR [--page FILE]
import { execFileSync } from "node:child_process";
import { mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { parseArgs } from "node:util";

import { fail, launchBrowser, openPage, serve, waitUntilStopped } from "./page.mjs";

const { values: options } = parseArgs({
  options: { site: { type: "string" }, host: { type: "string" }, frames: { type: "string" },
             work: { type: "string" }, page: { type: "string", default: "" } },
});
const frames = Number(options.frames);
mkdirSync(options.work, { recursive: true });

const hostShot = join(options.work, `host-frame${frames}.png`);
execFileSync(options.host, ["--headless", "--unpaced", "--frames", String(frames),
                            "--screenshot", hostShot], { stdio: "inherit", timeout: 60000 });

const browser = await launchBrowser();
const server = await serve(options.site);
try {
  const { page, messages } = await openPage(browser,
    `${server.address}${options.page}?frames=${frames}&unpaced`);
  await waitUntilStopped(page, 60000);

  const shown = await page.evaluate(() => window.dsspin.frame);
  if (shown !== frames)
    fail(`the page stopped at frame ${shown}, not ${frames}`);

  // The host's PNG is decoded in the page, as it is (no colour management),
  // and both sides compared there.
  const result = await page.evaluate(async pngBase64 => {
    const canvas = document.getElementById("screens");
    const actual = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height);
    const blob = await (await fetch(`data:image/png;base64,${pngBase64}`)).blob();
    const bitmap = await createImageBitmap(blob, { colorSpaceConversion: "none",
                                                   premultiplyAlpha: "none" });
    const decoder = new OffscreenCanvas(bitmap.width, bitmap.height).getContext("2d");
    decoder.drawImage(bitmap, 0, 0);
    const expected = decoder.getImageData(0, 0, bitmap.width, bitmap.height);
    if (expected.width !== actual.width || expected.height !== actual.height)
      return { size: `${actual.width}x${actual.height} against ${expected.width}x${expected.height}` };
    let differing = 0, first = null;
    for (let i = 0; i < actual.data.length; i += 4) {
      for (let c = 0; c < 4; ++c) {
        if (actual.data[i + c] !== expected.data[i + c]) {
          ++differing;
          if (!first) {
            const pixel = i / 4;
            first = { x: pixel % actual.width, y: Math.floor(pixel / actual.width),
                      page: Array.from(actual.data.slice(i, i + 4)),
                      host: Array.from(expected.data.slice(i, i + 4)) };
          }
          break;
        }
      }
    }
    return { differing, first, pageImage: canvas.toDataURL("image/png") };
  }, readFileSync(hostShot).toString("base64"));

  if (result.size) {
    fail(`canvas and screenshot differ in size: ${result.size}`);
  } else {
    const pageShot = join(options.work, `page-frame${frames}.png`);
    writeFileSync(pageShot, Buffer.from(result.pageImage.split(",")[1], "base64"));
    if (result.differing) {
      fail(`${result.differing} pixels differ; the first at (${result.first.x}, ${result.first.y}): ` +
           `page ${result.first.page}, host ${result.first.host} (see ${pageShot})`);
    } else {
      console.log(`frame ${frames}: the canvas equals the host's screenshot (${pageShot})`);
    }
  }
  if (messages.length)
    console.log(`page console:\n  ${messages.join("\n  ")}`);
} finally {
  await browser.close();
  server.stop();
}
