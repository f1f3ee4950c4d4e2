// Plays a clip in a <video> element, pauses it and reports how far it had buffered;
// then waits for a line on standard input, resumes, and reports how far it played.
// The Python side resumes it once the server has ended the paused connection.
// Usage: node paused.mjs PAGE_URL CLIP_URL
import { createInterface } from "node:readline";
import { report, withChromium } from "./chromium.mjs";

const [pageUrl, clip] = process.argv.slice(2);

// Runs in the page: plays until 1 s, pauses, and gives Chromium two seconds to fill
// what it buffers ahead before it stops reading.
async function playAndPause(src) {
  const video = document.querySelector("video");
  const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
  video.muted = true;
  video.src = src;
  await video.play();
  for (const end = Date.now() + 30000; video.currentTime <= 1; await sleep(50)) {
    if (video.error || Date.now() > end) throw new Error(`stuck at ${video.currentTime} s, error ${video.error?.code}`);
  }
  video.pause();
  await sleep(2000);
  return { pausedAt: video.currentTime, bufferedTo: video.buffered.end(video.buffered.length - 1) };
}

// Runs in the page: resumes and plays until two seconds past what had been buffered.
async function resumePastBuffered(bufferedTo) {
  const video = document.querySelector("video");
  const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
  await video.play();
  for (const end = Date.now() + 60000; video.currentTime <= bufferedTo + 2; await sleep(50)) {
    if (video.error || Date.now() > end) throw new Error(`stuck at ${video.currentTime} s, error ${video.error?.code}`);
  }
  return { playedTo: video.currentTime };
}

await withChromium(async (page) => {
  const response = await page.goto(pageUrl);
  if (response.status() !== 200) throw new Error(`page answered ${response.status()}`);
  const paused = await page.evaluate(playAndPause, clip);
  report(paused);
  const input = createInterface({ input: process.stdin });
  await new Promise((resolve) => input.once("line", resolve));
  input.close();
  report({ ...paused, ...(await page.evaluate(resumePastBuffered, paused.bufferedTo)) });
});
