// Opens a listing in Debian's Chromium, follows the link to a file whose name has a
// space and a non-ASCII letter, checks what arrives, and saves a screenshot.
// Usage: node browser.mjs LISTING_URL LINK_TEXT EXPECTED_TEXT SCREENSHOT_PNG
import { execFileSync } from "node:child_process";
import { chromium } from "playwright-core";

const [listingUrl, linkText, expectedText, screenshot] = process.argv.slice(2);
const executablePath = execFileSync("sh", ["-c", "command -v chromium || command -v chromium-browser"])
  .toString().trim();
const browser = await chromium.launch({
  executablePath,
  args: ["--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
    "--disable-component-update", "--disable-sync"],
});
try {
  const page = await browser.newPage();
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
  console.log(`followed ${decodeURIComponent(new URL(page.url()).pathname)}: ${response.status()}`);
} finally {
  await browser.close();
}
