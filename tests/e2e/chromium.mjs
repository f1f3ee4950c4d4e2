// Launches Debian's Chromium through playwright-core for the browser scripts beside
// this file, and prints what a script observed as one JSON line for the Python side.
import { execFileSync } from "node:child_process";
import { chromium } from "playwright-core";

// Runs use(page, browser) in a fresh Chromium, in a context with the given options
// (a phone's screen, for instance) besides accepting downloads, and closes it
// afterwards, also on failure.
export async function withChromium(use, contextOptions = {}) {
  const executablePath = execFileSync("sh", ["-c", "command -v chromium || command -v chromium-browser"])
    .toString().trim();
  const browser = await chromium.launch({
    executablePath,
    args: ["--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
      "--disable-component-update", "--disable-sync", "--autoplay-policy=no-user-gesture-required"],
  });
  try {
    const context = await browser.newContext({ acceptDownloads: true, ...contextOptions });
    return await use(await context.newPage(), browser);
  } finally {
    await browser.close();
  }
}

// Prints the observation as the last line of the output, where the Python side reads it.
export function report(observation) {
  console.log(JSON.stringify(observation));
}
