// A DS image in melonDS against the host device: after each of the host's
// frames j given, melonDS's screens after FIRST + PERIOD * (j - 1) emulated
// frames must equal the host's --screenshot after --frames j, every pixel.
//   node compare_screens.mjs --rom ROM --host PROGRAM --host-frames J[,J...]
//                            --first FIRST [--period PERIOD] --work DIR [--preload LIBRARY]
// PERIOD (1 by default) is how many of the DS's frames one pass of the
// program's loop takes on the ARM9. --preload runs the host program with
// LIBRARY in LD_PRELOAD (the lines example takes its colours from rand: the
// library gives the host newlib's).
//
// For the demo FIRST is 3, so melonDS's frame N is the host's N - 2, measured
// (with tests/melonds/run.mjs, every N from 1 to 4, and 60, 600 and 3000); the
// two frames are:
// - the program's start-up (its start-up code, then the pictures copied into
//   VRAM) outlasts the DS's first frame: after melonDS's first frame both
//   screens are white (the display not yet switched on), after its second
//   they show the copy half done as it was scanned out; so the program's
//   first frame ends at the DS's second vertical blank;
// - melonDS ends a frame at its vertical blank and gives the picture scanned
//   out during that frame, which is what the program had drawn by the blank
//   before; the host's screenshot after --frames N is taken at the N-th
//   blank, with what the program drew up to it.
//
// melonDS widens a 5-bit channel v to 8 bits as v<<3 | v>>3, the host as
// v<<3 | v>>2: the host's channels are narrowed back to 5 bits and widened
// melonDS's way before they are compared.
import { execFileSync } from "node:child_process";
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { parseArgs } from "node:util";

import { runFrames } from "./melonds.mjs";
import { readPng } from "./png.mjs";

const { values: options } = parseArgs({
  options: { rom: { type: "string" }, host: { type: "string" }, "host-frames": { type: "string" },
             first: { type: "string" }, period: { type: "string", default: "1" },
             work: { type: "string" }, preload: { type: "string" } },
});
const hostFrames = options["host-frames"].split(",").map(Number);
const first = Number(options.first), period = Number(options.period);
if ([first, period, ...hostFrames].some(n => !Number.isInteger(n) || n < 1) ||
    hostFrames.some((n, i) => i && n <= hostFrames[i - 1])) {
  console.error("--host-frames (ascending), --first and --period: whole numbers from 1");
  process.exit(2);
}
const stops = hostFrames.map(j => first + period * (j - 1));
mkdirSync(options.work, { recursive: true });

function asMelonDS(hostChannel) {
  const v = hostChannel >> 3;
  return (v << 3) | (v >> 3);
}

// The number of differing pixels and the first, or null when none differ.
function differences(melonds, host) {
  let count = 0, first = null;
  for (let i = 0; i < melonds.rgb.length; i += 3) {
    const expected = [0, 1, 2].map(c => asMelonDS(host.rgb[i + c]));
    const seen = [...melonds.rgb.subarray(i, i + 3)];
    if (seen.some((value, c) => value !== expected[c])) {
      if (!first) {
        const pixel = i / 3, x = pixel % 256, y = Math.floor(pixel / 256);
        first = `(${x}, ${y % 192}) of the ${y < 192 ? "upper" : "lower"} screen: melonDS ${seen}, ` +
                `host ${[...host.rgb.subarray(i, i + 3)]} (${expected} widened as melonDS does)`;
      }
      ++count;
    }
  }
  return count ? { count, first } : null;
}

const { shots } = await runFrames(options.rom, stops);
let failed = false;
for (const [i, shot] of shots.entries()) {
  const hostFrame = hostFrames[i];
  const hostPath = join(options.work, `host-frame${hostFrame}.png`);
  const melondsPath = join(options.work, `melonds-frame${shot.frames}.png`);
  execFileSync(options.host, ["--headless", "--unpaced", "--frames", String(hostFrame),
                              "--screenshot", hostPath],
               { stdio: "inherit", timeout: 120000,
                 env: options.preload ? { ...process.env, LD_PRELOAD: options.preload } : process.env });
  writeFileSync(melondsPath, shot.png);
  const melonds = readPng(melondsPath), host = readPng(hostPath);
  if (melonds.width !== 256 || melonds.height !== 384) {
    console.error(`FAIL: melonDS gave ${melonds.width} x ${melonds.height}, not 256 x 384`);
    failed = true;
    continue;
  }
  const found = differences(melonds, host);
  if (found) {
    console.error(`FAIL: melonDS after ${shot.frames} frames against the host after ${hostFrame}: ` +
                  `${found.count} pixels differ, the first at ${found.first} (see ${melondsPath})`);
    failed = true;
  } else {
    console.log(`melonDS after ${shot.frames} frames equals the host after ${hostFrame}`);
  }
}
process.exitCode = failed ? 1 : 0;
