// Whatever a lead holds is shown as text: markup in any field stays letters
// on the screen, and stored addresses never become links the page follows.
"use strict";
const { test } = require("node:test");
const assert = require("node:assert/strict");
const { startProgram } = require("../lib/program");
const { serpPage } = require("../lib/fakes");
const { shot, openApp } = require("../lib/browser");
const { recordOpened } = require("../lib/opened");
const { suite } = require("../lib/suite");
const seed = require("../lib/seed");

const MARKUP = "<img src=x onerror=\"window.__ran=(window.__ran||0)+1\">";
const SCRIPT_URL = "javascript:window.__ran=(window.__ran||0)+1";

const shared = suite({ fakes: true });

test("markup and script addresses in every field of a lead stay text", async (t) => {
  const hostile = seed.lead(1, {
    name: MARKUP + " Plumbing", category: MARKUP, address: MARKUP + ", " + MARKUP, phone: MARKUP,
    website: SCRIPT_URL, emails: [MARKUP + "@example.com", SCRIPT_URL], socials: { facebook: SCRIPT_URL, [MARKUP]: SCRIPT_URL },
    mapsUrl: SCRIPT_URL, query: MARKUP, notes: MARKUP, contactName: MARKUP, contactTitle: MARKUP,
    contactSource: SCRIPT_URL, status: MARKUP, enriched: false,
  });
  const program = await startProgram({
    seed: seed.dataFile([hostile, seed.lead(2)], { serpApiKey: "test-key-0000-1234" }), env: shared.fakes.env,
  });
  t.after(() => program.stop());
  shared.fakes.serp.reset();
  shared.fakes.serp.answer(serpPage([{
    title: MARKUP, place_id: "hostile-place", address: MARKUP, phone: MARKUP, website: SCRIPT_URL, type: MARKUP, rating: 4.1, reviews: 3,
  }]));

  const page = await shared.browser.page();
  let dialogs = 0;
  page.on("dialog", (d) => { dialogs++; d.dismiss(); });
  const opened = await recordOpened(page);
  await openApp(page, program);
  const address = page.url();

  // The find view's result row.
  await page.locator("#findInput").fill("plumbers in Austin");
  await page.locator("#findBtn").click();
  await page.locator(".result-row").first().waitFor();
  await page.locator("#resultMsg").waitFor({ state: "attached" });
  await page.waitForFunction(() => !document.getElementById("findBtn").disabled);
  assert.equal(await page.locator(".result-name").first().textContent(), MARKUP);
  await page.locator(".result-row").first().click();
  await page.locator(".drawer-host.open .drawer").waitFor();
  assert.equal(await page.locator(".drawer-title").textContent(), MARKUP);
  await shot(page, "text-only-find");
  await page.keyboard.press("Escape");

  // The lead list, with the hostile lead's row and the search filter.
  await page.locator('.nav-item[data-view="leads"]').click();
  await page.getByText(MARKUP + " Plumbing").waitFor();
  await page.locator("#fQuery").selectOption(MARKUP);
  await page.locator("#fText").fill("<img");
  // A reach icon is no link: a click on it opens the row's lead like the rest of the row.
  for (const icon of await page.locator(".reach-icon").all()) {
    await icon.click();
    await page.keyboard.press("Escape");
  }
  await page.locator("#leadRows tr").first().click({ position: { x: 200, y: 10 } });

  // The drawer of the hostile lead: its fields are text, and its stored
  // addresses are refused before they reach the program.
  const drawer = page.locator(".drawer");
  await drawer.waitFor();
  assert.equal(await drawer.locator(".drawer-title").textContent(), MARKUP + " Plumbing");
  assert.equal(await drawer.locator(".drawer-meta").textContent(), MARKUP + " · ★ 4.2 (12)");
  assert.equal(await drawer.locator(".drawer-name").textContent(), MARKUP);
  assert.equal(await drawer.locator(".drawer-origin dd").first().textContent(), MARKUP);
  assert.equal(await drawer.locator(".drawer-notes-area").inputValue(), MARKUP);
  assert.equal(await drawer.locator(".drawer-subject").textContent(), "Quick question for " + MARKUP + " Plumbing");
  assert.ok((await drawer.locator(".drawer-reach").innerText()).includes(MARKUP + ", " + MARKUP));
  assert.deepEqual(await drawer.locator(".drawer-socials .chip").allTextContents(), [MARKUP, "Facebook"]);
  for (const chip of await drawer.locator(".drawer-socials .chip").all()) await chip.click();
  await drawer.getByRole("button", { name: "View page" }).click();
  await drawer.getByRole("button", { name: "Open", exact: true }).click();
  await drawer.getByRole("button", { name: "Map" }).click();
  await page.locator(".toast-error", { hasText: "That link can't be opened." }).first().waitFor();
  await drawer.getByRole("button", { name: "Edit", exact: true }).click();
  assert.equal(await drawer.getByLabel("Name").inputValue(), MARKUP);
  assert.equal(await drawer.getByLabel("Job title").inputValue(), MARKUP);
  await shot(page, "text-only-drawer");
  await page.keyboard.press("Escape");
  assert.deepEqual(opened, [], "no stored address went out");

  await page.locator("#draftsBtn").click();
  await page.keyboard.press("Escape");
  await shot(page, "text-only-leads");

  assert.equal(await page.evaluate(() => document.querySelectorAll("img, iframe, object, embed").length), 0);
  assert.equal(await page.evaluate(() => window.__ran), undefined);
  assert.equal(await page.evaluate(() => document.querySelectorAll("a[href]").length), 0);
  assert.equal(dialogs, 0);
  assert.equal(page.url(), address);
  assert.deepEqual(page.problems, []);
  await page.close();
});
