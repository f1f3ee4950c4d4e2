// Plays clips in a <video> element of a page served by the program, seeks each to a
// time in its middle, waits for the seeked event and for playback to go on from
// there, and reports what the element showed.
// Usage: node video.mjs PAGE_URL SEEK_SECONDS CLIP_URL...
import { report, withChromium } from "./chromium.mjs";

const [pageUrl, seekSeconds, ...clips] = process.argv.slice(2);

// Runs in the page: plays one clip, seeks it and resolves with the element's state;
// rejects on a media error or when nothing happens for 30 seconds.
async function playAndSeek([src, target]) {
  const video = document.querySelector("video");
  const failure = new Promise((_, reject) => {
    video.onerror = () => reject(new Error(`media error ${video.error?.code}: ${video.error?.message}`));
    setTimeout(() => reject(new Error(`stuck at ${video.currentTime} s, readyState ${video.readyState}`)), 30000);
  });
  const reachedTime = (seconds) => new Promise((resolve) => {
    const check = () => (video.currentTime > seconds ? resolve() : setTimeout(check, 20));
    check();
  });
  const steps = (async () => {
    video.muted = true;
    video.src = src;
    await video.play();
    await reachedTime(0.2);
    const seeked = new Promise((resolve) => video.addEventListener("seeked", resolve, { once: true }));
    video.currentTime = target;
    await seeked;
    const afterSeek = video.currentTime;
    await reachedTime(target + 0.5);
    return { src, duration: video.duration, afterSeek, playedTo: video.currentTime,
      width: video.videoWidth, height: video.videoHeight };
  })();
  return Promise.race([steps, failure]);
}

await withChromium(async (page) => {
  const response = await page.goto(pageUrl);
  if (response.status() !== 200) throw new Error(`page answered ${response.status()}`);
  const results = [];
  for (const clip of clips) {
    results.push(await page.evaluate(playAndSeek, [clip, Number(seekSeconds)]));
  }
  report(results);
});
