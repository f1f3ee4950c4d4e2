// Opens a private link's listing in Debian's Chromium and follows every link of it
// and of the listings below it, as a user clicking through would, then opens the
// share's root without the key. Reports each page: its address, status, title,
// Referrer-Policy, its text (for a file) and its links as the page holds them.
// Usage: node links.mjs LISTING_URL URL_WITHOUT_KEY
import { report, withChromium } from "./chromium.mjs";

const [start, withoutKey] = process.argv.slice(2);
await withChromium(async (page) => {
  const pages = [];
  const queue = [start];
  const seen = new Set();
  // Bounded: the fixture holds a handful of pages.
  while (queue.length > 0 && pages.length < 40) {
    const url = queue.shift();
    if (seen.has(url)) continue;
    seen.add(url);
    const response = await page.goto(url);
    const title = await page.title();
    const listing = title.startsWith("Listing of ");
    const links = listing
      ? await page.$$eval("a", (anchors) =>
          anchors.map((a) => ({ href: a.getAttribute("href"), url: a.href, text: a.textContent })))
      : [];
    pages.push({
      url: decodeURIComponent(new URL(page.url()).pathname),
      status: response.status(),
      title,
      referrerPolicy: response.headers()["referrer-policy"] ?? "",
      text: listing ? "" : await page.locator("body").innerText(),
      links,
    });
    // The archive's link downloads rather than opens a page; ".." leads back up.
    for (const link of links)
      if (!link.href.endsWith("?zip") && link.text !== "..") queue.push(link.url);
  }
  const refused = await page.goto(withoutKey);
  report({ pages, withoutKey: { status: refused.status(), text: await page.locator("body").innerText() } });
});
