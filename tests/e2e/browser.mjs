// Opens a listing in Debian's Chromium, follows the link to a file whose name has a
// space and a non-ASCII letter, checks what arrives, and saves a screenshot.
// Usage: node browser.mjs LISTING_URL LINK_TEXT EXPECTED_TEXT SCREENSHOT_PNG
import { report, withChromium } from "./chromium.mjs";

const [listingUrl, linkText, expectedText, screenshot] = process.argv.slice(2);
await withChromium(async (page) => {
  const listing = await page.goto(listingUrl);
  if (listing.status() !== 200) throw new Error(`listing answered ${listing.status()}`);
  await page.screenshot({ path: screenshot, fullPage: true });
  const [response] = await Promise.all([
    page.waitForNavigation(),
    page.getByRole("link", { name: linkText, exact: true }).click(),
  ]);
  if (response.status() !== 200) throw new Error(`link answered ${response.status()}`);
  const text = await page.locator("body").innerText();
  if (!text.includes(expectedText)) throw new Error(`unexpected page: ${text}`);
  report({ followed: decodeURIComponent(new URL(page.url()).pathname), status: response.status() });
});
