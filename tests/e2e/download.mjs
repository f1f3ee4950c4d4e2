// Opens a listing in Chromium, clicks the link to a file that the browser downloads
// rather than shows, waits for the download to finish and saves it where asked.
// Usage: node download.mjs LISTING_URL LINK_TEXT SAVE_PATH
import { report, withChromium } from "./chromium.mjs";

const [listingUrl, linkText, savePath] = process.argv.slice(2);
await withChromium(async (page) => {
  const listing = await page.goto(listingUrl);
  if (listing.status() !== 200) throw new Error(`listing answered ${listing.status()}`);
  const [download] = await Promise.all([
    page.waitForEvent("download", { timeout: 30000 }),
    page.getByRole("link", { name: linkText, exact: true }).click(),
  ]);
  // saveAs waits for the download to end; failure() then tells whether it broke off.
  await download.saveAs(savePath);
  report({ failure: await download.failure(), suggestedFilename: download.suggestedFilename() });
});
