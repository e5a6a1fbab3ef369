// What the web tests share: the site served on 127.0.0.1 by scripts/serve-web,
// and headless chromium driven by puppeteer-core. A machine without chromium
// or without the npm package (npm ci in tests/web) skips, saying which.
import { spawn, execFileSync } from "node:child_process";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

export const SKIP = 77; // CTest's SKIP_RETURN_CODE for these tests
const sourceDir = join(dirname(fileURLToPath(import.meta.url)), "..", "..");

export function skip(why) {
  console.log(`SKIP: ${why}`);
  process.exit(SKIP);
}

export function fail(why) {
  console.error(`FAIL: ${why}`);
  process.exitCode = 1;
}

function findChromium() {
  for (const name of ["chromium", "chromium-browser"]) {
    try {
      return execFileSync("sh", ["-c", `command -v ${name}`], { encoding: "utf8" }).trim();
    } catch {
      // not this one
    }
  }
  return null;
}

// Serves `site` and returns { address, stop }.
export function serve(site) {
  const server = spawn(join(sourceDir, "scripts", "serve-web"), [site, "0"],
                       { stdio: ["ignore", "pipe", "inherit"] });
  return new Promise((resolve, reject) => {
    let output = "";
    server.stdout.on("data", chunk => {
      output += chunk;
      const found = output.match(/http:\/\/127\.0\.0\.1:\d+\//);
      if (found)
        resolve({ address: found[0], stop: () => server.kill() });
    });
    server.on("exit", code => reject(new Error(`serve-web exited with ${code}: ${output}`)));
  });
}

// Starts headless chromium; skips when it or puppeteer-core is missing.
export async function launchBrowser() {
  let puppeteer;
  try {
    puppeteer = (await import("puppeteer-core")).default;
  } catch {
    skip("puppeteer-core is not installed (scripts/install-deps runs npm ci in tests/web)");
  }
  const executablePath = findChromium();
  if (!executablePath)
    skip("chromium is not installed");
  // Chromium's sandbox refuses to run as root; a container's /dev/shm is
  // often too small for it.
  const args = ["--disable-dev-shm-usage"];
  if (process.getuid && process.getuid() === 0)
    args.push("--no-sandbox");
  return puppeteer.launch({ executablePath, headless: true, args });
}

// Opens `url` and collects what the page prints to the console and the
// addresses of what it asks for.
export async function openPage(browser, url) {
  const page = await browser.newPage();
  const messages = [], requests = [];
  page.on("console", message => messages.push(message.text()));
  page.on("pageerror", error => messages.push(String(error)));
  page.on("request", request => requests.push(request.url()));
  await page.goto(url);
  return { page, messages, requests };
}

// Waits until the program has switched off (window.dsspin.stopped).
export async function waitUntilStopped(page, timeoutMs) {
  await page.waitForFunction(() => window.dsspin && window.dsspin.stopped,
                             { timeout: timeoutMs, polling: 10 });
}
