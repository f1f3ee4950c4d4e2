// Opens a folder listing in Chromium as a phone shows it (390 x 844 CSS pixels, three
// device pixels to each, a touch screen), saves what the screen shows, then taps each
// row's link, of that listing and of the listings it leads to, and reports for every
// listing how it is laid out and for every link what the tap opened.
// Usage: node phone.mjs LISTING_URL SCREENSHOT_PNG
import { createHash } from "node:crypto";
import { report, withChromium } from "./chromium.mjs";

const Phone = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
// A bound on the listings visited, should links lead on to ever more of them.
const MostListings = 8;

// What a listing looks like at the phone's scale: the layout width, the zoom, and the
// size of each link as it is drawn.
function measure() {
  return {
    innerWidth: window.innerWidth,
    scale: window.visualViewport.scale,
    title: document.title,
    links: [...document.querySelectorAll("table a")].map((link) => {
      const box = link.getBoundingClientRect();
      return {
        text: link.textContent,
        href: link.getAttribute("href"),
        height: box.height,
        fontSize: parseFloat(getComputedStyle(link).fontSize),
      };
    }),
  };
}

const [firstUrl, screenshot] = process.argv.slice(2);
await withChromium(async (page) => {
  page.setDefaultTimeout(20000);
  const listings = {};
  const waiting = [firstUrl];
  while (waiting.length > 0 && Object.keys(listings).length < MostListings) {
    const url = waiting.shift();
    const path = decodeURIComponent(new URL(url).pathname);
    if (path in listings) continue;
    const open = async () => {
      const response = await page.goto(url);
      if (response.status() !== 200) throw new Error(`listing ${path} answered ${response.status()}`);
    };
    await open();
    const listing = await page.evaluate(measure);
    if (url === firstUrl) await page.screenshot({ path: screenshot });
    for (const [index, link] of listing.links.entries()) {
      if (index > 0) await open();
      const [response] = await Promise.all([page.waitForNavigation(), page.locator("table a").nth(index).tap()]);
      link.opened = {
        path: decodeURIComponent(new URL(page.url()).pathname),
        status: response.status(),
        contentType: response.headers()["content-type"] ?? null,
        sha256: createHash("sha256").update(await response.body()).digest("hex"),
        title: await page.title(),
      };
      // A folder may be named without its '/' and is still listed; the fixture holds
      // no HTML files, so every HTML page is a listing.
      if (link.opened.contentType?.startsWith("text/html")) waiting.push(page.url());
    }
    listings[path] = listing;
  }
  report(listings);
}, Phone);
