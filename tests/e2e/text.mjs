// Opens text files in Chromium and reports, for each, the reply's status and
// Content-Type and the text that the page shows, so that the caller can tell how the
// browser decoded it.
// Usage: node text.mjs URL...
import { report, withChromium } from "./chromium.mjs";

await withChromium(async (page) => {
  const observations = [];
  for (const url of process.argv.slice(2)) {
    const response = await page.goto(url);
    observations.push({
      status: response.status(),
      contentType: response.headers()["content-type"] ?? null,
      text: await page.locator("body").innerText(),
    });
  }
  report(observations);
});
