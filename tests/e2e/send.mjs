// Sends files from the send page in Chromium as a phone shows it (390 x 844 CSS
// pixels): with scripts on, through the page's own script, watching each file's
// bar and speed and reading the stored names it shows; with JavaScript disabled,
// through the form's own POST, reading the result page.
// Usage: node send.mjs SEND_PAGE_URL script|noscript SCREENSHOT_PNG FILE...
import { report, withChromium } from "./chromium.mjs";

const [url, mode, screenshot, ...files] = process.argv.slice(2);
const Phone = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true };

// Notes every bar's value and every speed text as they change, until the page goes.
function watchProgress() {
  window.seenProgress = [];
  window.seenSpeeds = [];
  const observer = new MutationObserver(() => {
    for (const bar of document.querySelectorAll("progress")) window.seenProgress.push([bar.value, bar.max]);
    for (const state of document.querySelectorAll(".state"))
      if (/MB\/s$/.test(state.textContent)) window.seenSpeeds.push(state.textContent);
  });
  observer.observe(document.body, { subtree: true, childList: true, attributes: true, characterData: true });
}

await withChromium(async (page) => {
  page.setDefaultTimeout(60000);
  const response = await page.goto(url);
  if (response.status() !== 200) throw new Error(`the send page answered ${response.status()}`);
  const layout = await page.evaluate(() => ({ innerWidth: window.innerWidth, scale: window.visualViewport.scale }));
  await page.locator("input[type=file]").setInputFiles(files);
  if (mode === "script") {
    // At a phone's pace rather than loopback's, so that the bars can be seen between
    // empty and full.
    const devtools = await page.context().newCDPSession(page);
    await devtools.send("Network.enable");
    await devtools.send("Network.emulateNetworkConditions",
      { offline: false, latency: 0, downloadThroughput: -1, uploadThroughput: 8 << 20 });
    await page.evaluate(watchProgress);
    await page.locator("button[type=submit]").tap();
    await page.waitForFunction((count) => document.querySelectorAll("li.stored, li.refused").length === count,
      files.length);
    await page.screenshot({ path: screenshot, fullPage: true });
    report({
      layout,
      url: page.url(),
      files: await page.$$eval("#files li", (items) => items.map((item) => ({
        name: item.firstChild.textContent,
        state: item.querySelector(".state").textContent,
        stored: item.className === "stored",
      }))),
      partlySent: await page.evaluate(() => window.seenProgress.some(([value, max]) => value > 0 && value < max)),
      speeds: await page.evaluate(() => window.seenSpeeds.length),
    });
  } else {
    const [result] = await Promise.all([page.waitForNavigation(), page.locator("button[type=submit]").tap()]);
    await page.screenshot({ path: screenshot, fullPage: true });
    report({
      layout,
      status: result.status(),
      heading: await page.locator("h1").innerText(),
      items: await page.$$eval("li", (items) => items.map((item) => item.textContent)),
    });
  }
}, { ...Phone, javaScriptEnabled: mode === "script" });
