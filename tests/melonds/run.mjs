// Runs a DS image in melonDS for exactly N emulated frames and writes both
// screens as the core produced them: 256 x 384, upper on top, unscaled.
//   node tests/melonds/run.mjs ROM --frames N --out SHOT.png [--verbose]
// Exits 77 (skipped) where chromium or the npm packages are missing.
import { writeFileSync } from "node:fs";
import { parseArgs } from "node:util";

import { runFrames } from "./melonds.mjs";

const { values: options, positionals } = parseArgs({
  allowPositionals: true,
  options: { frames: { type: "string" }, out: { type: "string" }, verbose: { type: "boolean" } },
});
const frames = Number(options.frames);
if (positionals.length !== 1 || !options.out || !Number.isInteger(frames) || frames < 1) {
  console.error("usage: node run.mjs ROM --frames N --out SHOT.png [--verbose]");
  process.exit(2);
}

const log = options.verbose ? message => console.error(`melonds: ${message}`) : () => {};
const { shots, messages } = await runFrames(positionals[0], [frames], { log });
if (options.verbose)
  console.error(messages.join("\n"));
writeFileSync(options.out, shots[0].png);
