// melonDS's libretro core, as EmulatorJS publishes it on npm (WebAssembly),
// run in headless chromium with nothing fetched from the network: every
// request the page makes is answered from tests/web/node_modules or the
// image, and any other is refused. The core boots the image directly, with
// its own free BIOS replacement (no BIOS or firmware dumps).
//
// The page's animation frames are held back and handed out one at a time, so
// the core runs one emulated frame per step and stops after exactly N.
// Both screens are read from the frame the core hands the video driver, as
// the driver uploads it (before any scaling or shader), screens stacked top
// over bottom with no gap.
import { readFileSync, existsSync } from "node:fs";
import { dirname, join, normalize } from "node:path";
import { fileURLToPath } from "node:url";

import { launchBrowser, skip } from "../web/page.mjs";

const modules = join(dirname(fileURLToPath(import.meta.url)), "..", "web", "node_modules", "@emulatorjs");
const dataDir = join(modules, "emulatorjs", "data");
const coreDir = join(modules, "core-melonds");
const ORIGIN = "http://melonds.invalid/";

// The core options that make the frame what the tests compare: both screens,
// upper on top, no gap, nothing drawn over them, the image started directly.
const coreOptions = {
  melonds_boot_directly: "enabled",
  melonds_console_mode: "DS",
  melonds_screen_layout: "Top/Bottom",
  melonds_screen_gap: "0",
  melonds_touch_mode: "disabled", // else a cursor is drawn into the lower screen
};

// No sound: with it, RetroArch lets a frame wait for the sound card to
// drain, which paces the run at the DS's speed.
const retroarchSettings = 'audio_enable = "false"\naudio_sync = "false"\n';

const page = `<!doctype html><html><head><meta charset="utf-8"></head>
<body style="margin:0"><div style="width:512px;height:768px"><div id="game"></div></div>
<script>
  window.EJS_player = "#game";
  window.EJS_core = "melonds";
  window.EJS_gameUrl = "rom.nds";
  window.EJS_pathtodata = "data/";
  window.EJS_startOnLoaded = true;
  window.EJS_DEBUG_XX = true;
  window.EJS_disableDatabases = true;
  window.EJS_disableLocalStorage = true;
  window.EJS_language = "en-US";
  window.EJS_defaultOptions = ${JSON.stringify(coreOptions)};
  // Before RetroArch starts: its settings, amended.
  window.EJS_ready = () => window.EJS_emulator.on("saveDatabaseLoaded", FS => {
    const path = "/home/web_user/.config/retroarch/retroarch.cfg";
    FS.writeFile(path, new TextDecoder().decode(FS.readFile(path)) + ${JSON.stringify(retroarchSettings)});
  });
</script>
<script src="data/loader.js"></script></body></html>`;

const types = { ".js": "text/javascript", ".json": "application/json", ".css": "text/css",
                ".html": "text/html", ".wasm": "application/wasm" };

function answer(url, rom) {
  const path = decodeURIComponent(new URL(url).pathname);
  if (path === "/" || path === "/index.html")
    return { contentType: "text/html", body: page };
  if (path === "/rom.nds")
    return { contentType: "application/octet-stream", body: rom };
  let file = null;
  if (path.startsWith("/data/cores/"))
    file = join(coreDir, normalize(path.slice("/data/cores/".length)));
  else if (path.startsWith("/data/"))
    file = join(dataDir, normalize(path.slice("/data/".length)));
  if (!file || file.includes("..") || !existsSync(file))
    return null;
  const ext = file.slice(file.lastIndexOf("."));
  return { contentType: types[ext] || "application/octet-stream", body: readFileSync(file) };
}

// Runs in the page before any of its scripts. Holds the page's animation
// frames back (the core's main loop iterates once per frame handed out), and
// keeps a copy of each frame the video driver uploads as a texture of the
// core's size: the core's own pixels, converted from XRGB8888 to RGBA bytes.
function instrumentPage() {
  let queue = [];
  window.requestAnimationFrame = callback => queue.push(callback);
  window.cancelAnimationFrame = () => {};
  const captured = window.melondsCapture = { width: 0, height: 0, frame: null, uploads: 0 };
  window.melondsStep = () => {
    const callbacks = queue;
    queue = [];
    const now = performance.now();
    for (const callback of callbacks)
      callback(now);
    return callbacks.length;
  };
  const UNPACK_ROW_LENGTH = 0x0CF2, RGBA = 0x1908, UNSIGNED_BYTE = 0x1401;
  for (const context of [WebGLRenderingContext, WebGL2RenderingContext]) {
    const pixelStorei = context.prototype.pixelStorei;
    context.prototype.pixelStorei = function (name, value) {
      if (name === UNPACK_ROW_LENGTH)
        this.melondsRowLength = value;
      return pixelStorei.call(this, name, value);
    };
    const texSubImage2D = context.prototype.texSubImage2D;
    context.prototype.texSubImage2D = function (...args) {
      const [, level, x, y, width, height, format, type, pixels, offset = 0] = args;
      if (level === 0 && x === 0 && y === 0 && width === captured.width &&
          height === captured.height && ArrayBuffer.isView(pixels)) {
        if (format !== RGBA || type !== UNSIGNED_BYTE)
          throw new Error(`a frame uploaded as format ${format}, type ${type}`);
        const rowBytes = (this.melondsRowLength || width) * 4;
        const bytes = new Uint8Array(pixels.buffer, pixels.byteOffset + offset * pixels.BYTES_PER_ELEMENT);
        const frame = new Uint8ClampedArray(width * height * 4);
        for (let row = 0; row < height; ++row)
          frame.set(bytes.subarray(row * rowBytes, row * rowBytes + width * 4), row * width * 4);
        captured.frame = frame;
        ++captured.uploads;
      }
      return texSubImage2D.apply(this, args);
    };
  }
}

export function packagesInstalled() {
  return existsSync(join(dataDir, "loader.js")) && existsSync(join(coreDir, "melonds-wasm.data"));
}

// Runs `romPath` and returns the frame after exactly each of `stops` emulated
// frames (ascending), as { frames, width, height, png } (png: its bytes).
export async function runFrames(romPath, stops, { timeoutMs = 600000, log = () => {} } = {}) {
  if (!packagesInstalled())
    skip("the melonDS core is not installed (scripts/install-deps runs npm ci in tests/web)");
  const rom = readFileSync(romPath);
  const browser = await launchBrowser();
  try {
    const tab = await browser.newPage();
    const messages = [];
    tab.on("console", message => messages.push(message.text()));
    tab.on("pageerror", error => messages.push(String(error)));
    await tab.setRequestInterception(true);
    tab.on("request", request => {
      const found = request.url().startsWith(ORIGIN) ? answer(request.url(), rom) : null;
      if (found)
        request.respond({ status: 200, ...found });
      else {
        if (!request.url().startsWith("blob:") && !request.url().startsWith("data:"))
          messages.push(`refused: ${request.method()} ${request.url()}`);
        request.respond({ status: 404, contentType: "text/plain", body: "" });
      }
    });
    await tab.evaluateOnNewDocument(instrumentPage);
    await tab.goto(ORIGIN);
    const started = Date.now();
    const left = () => timeoutMs - (Date.now() - started);
    try {
      await tab.waitForFunction(() => window.EJS_emulator && window.EJS_emulator.started &&
                                window.EJS_emulator.gameManager, { timeout: left(), polling: 50 });
    } catch (error) {
      throw new Error(`the core did not start: ${error.message}\n${messages.join("\n")}`);
    }
    log(`started after ${Date.now() - started} ms`);
    log(`core options:\n${await tab.evaluate(() => window.EJS_emulator.gameManager.getCoreOptions())}`);
    const result = await tab.evaluate(async stops => {
      const manager = window.EJS_emulator.gameManager, captured = window.melondsCapture;
      captured.width = manager.getVideoDimensions("width");
      captured.height = manager.getVideoDimensions("height");
      const sleep = ms => new Promise(resolve => setTimeout(resolve, ms));
      let count = manager.getFrameNum(), idle = 0;
      if (count !== 0)
        return { error: `the core ran ${count} frames before the first step` };
      const shots = [];
      const keep = () => {
        const canvas = document.createElement("canvas");
        canvas.width = captured.width;
        canvas.height = captured.height;
        const pixels = new ImageData(captured.frame.slice(), captured.width, captured.height);
        for (let i = 3; i < pixels.data.length; i += 4)
          pixels.data[i] = 255; // the X of XRGB
        canvas.getContext("2d").putImageData(pixels, 0, 0);
        shots.push({ frames: count, width: captured.width, height: captured.height,
                     png: canvas.toDataURL("image/png").split(",")[1] });
      };
      while (count < stops[stops.length - 1]) {
        const uploads = captured.uploads;
        const handed = window.melondsStep();
        const next = manager.getFrameNum();
        if (next > count + 1)
          return { error: `one step ran ${next - count} frames (from ${count})` };
        if (next === count) {
          if (++idle > 5000)
            return { error: `stuck at frame ${count} (${handed} callbacks waiting)` };
          if (handed === 0 || idle % 16 === 0)
            await sleep(1);
        } else {
          if (captured.uploads !== uploads + 1)
            return { error: `frame ${next} uploaded ${captured.uploads - uploads} frames of ` +
                            `${captured.width} x ${captured.height}` };
          idle = 0;
        }
        count = next;
        if (count === stops[shots.length])
          keep();
      }
      return { shots };
    }, stops);
    if (result.error)
      throw new Error(`${result.error}\n${messages.join("\n")}`);
    log(`${stops[stops.length - 1]} frames after ${Date.now() - started} ms`);
    return { messages, shots: result.shots.map(shot => ({ ...shot, png: Buffer.from(shot.png, "base64") })) };
  } finally {
    await browser.close();
  }
}
