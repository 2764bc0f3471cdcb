// The searches view against the real program: what a row shows for each
// source and state, the columns a narrow window drops, "Find more" handing
// the search to the find view (and refused while another search runs), the
// empty state and a failed load.
"use strict";
const { test } = require("node:test");
const assert = require("node:assert/strict");
const { startProgram } = require("../lib/program");
const { gate, serpPlace, serpPage } = require("../lib/fakes");
const { shot, openApp } = require("../lib/browser");
const { suite } = require("../lib/suite");
const seed = require("../lib/seed");

const shared = suite({ fakes: true });

function openSearches(page) {
  return page.locator('.nav-item[data-view="searches"]').click();
}

// The table's cells as text, row by row.
function tableText(page) {
  return page.locator("#searchRows tr").evaluateAll((rows) => rows.map((r) => [...r.cells].map((c) => c.textContent)));
}

test("each record's row, the columns a narrow window hides, and Find more on OpenStreetMap", async (t) => {
  const now = new Date();
  const records = [
    seed.searchRecord("plumbers in Austin", "google", { exhausted: true, found: 40, skipped: 6, pagesUsed: 3, lastRun: now.toISOString() }),
    seed.searchRecord("dentists in Denver", "osm", { found: 7, skipped: 2, pagesUsed: 1, lastRun: "2024-02-03T10:00:00Z" }),
    seed.searchRecord("roofers in Reno", "google", { found: 1234, skipped: 0, pagesUsed: 4, lastRun: new Date(now - 86400000).toISOString() }),
  ];
  const program = await startProgram({ seed: seed.dataFile([], {}, records), env: shared.fakes.env });
  t.after(() => program.stop());
  const page = await shared.browser.page();
  const sent = [];
  page.on("request", (r) => { if (r.url().endsWith("/api/search")) sent.push(JSON.parse(r.postData())); });
  await openApp(page, program);
  await page.locator('#countSeg button[data-count="10"]').click();
  await openSearches(page);
  await page.locator("#searchRows tr").first().waitFor();

  const year2024 = new Intl.DateTimeFormat(undefined, { month: "short", day: "numeric", year: "numeric" }).format(new Date("2024-02-03T10:00:00Z"));
  assert.deepEqual(await tableText(page), [
    ["plumbers in Austin", "Google Maps", "40", "6", "3", "Today", "All found", ""],
    ["roofers in Reno", "Google Maps", "1,234", "0", "4", "Yesterday", "More available", "Find more"],
    ["dentists in Denver", "OpenStreetMap", "7", "2", "–", year2024, "More available", "Find more"],
  ]);
  // The exhausted search offers no button at all.
  assert.equal(await page.locator("#searchRows tr").first().locator("button").count(), 0);
  const left = page.locator("#searchRows td.c-left");
  assert.equal(await left.nth(0).evaluate((el) => getComputedStyle(el).color), "rgb(108, 108, 104)");
  assert.equal(await left.nth(1).evaluate((el) => getComputedStyle(el).color), "rgb(245, 197, 66)");
  await shot(page, "searches");

  // Below 1,180 px the source, skipped and last-run columns go.
  await page.setViewportSize({ width: 1100, height: 860 });
  const heads = await page.locator(".searches-table th").evaluateAll((ths) => ths.filter((th) => th.offsetParent).map((th) => th.textContent));
  assert.deepEqual(heads, ["Search", "Leads found", "Searches used", "Results left", ""]);
  await page.setViewportSize({ width: 1320, height: 860 });

  // Find more on the OpenStreetMap search: the find view switches source
  // and searches with the count chosen there.
  assert.equal(await page.locator('#sourceSeg button[data-source="google"]').getAttribute("aria-pressed"), "true");
  await page.locator("#searchRows tr", { hasText: "dentists in Denver" }).getByRole("button", { name: "Find more" }).click();
  await page.locator("#view-find").waitFor();
  await page.waitForFunction(() => document.getElementById("results").hidden === false || !document.getElementById("progress").hidden);
  assert.deepEqual(sent, [{ query: "dentists in Denver", source: "osm", count: 10 }]);
  assert.equal(await page.locator('#sourceSeg button[data-source="osm"]').getAttribute("aria-pressed"), "true");
  assert.equal(await page.locator("#findInput").inputValue(), "dentists in Denver");
  assert.deepEqual(page.problems, []);
  await page.close();
});

test("no searches yet: the empty state leads to the find view; a failed reload keeps the table", async (t) => {
  const program = await startProgram({ seed: seed.dataFile([]), env: shared.fakes.env });
  t.after(() => program.stop());
  const page = await shared.browser.page();
  await openApp(page, program);
  await openSearches(page);
  await page.locator("#searchesEmpty").waitFor();
  assert.equal(await page.locator("#searchesEmpty b").textContent(), "No searches yet");
  assert.equal(await page.locator("#searchesEmpty p").textContent(), "Your searches show up here so you can come back for more results.");
  assert.equal(await page.locator("#searchTableWrap").isVisible(), false);
  await shot(page, "searches-empty");
  await page.locator("#searchesEmpty").getByRole("button", { name: "Find leads" }).click();
  assert.equal(await page.locator("#view-find").isVisible(), true);

  // A search runs (and fails at the fake directory); the history shows it.
  shared.fakes.serp.reset();
  shared.fakes.serp.answer({ error: "Google hasn't returned any results for this query." });
  await program.call("/settings", "PUT", { serpApiKey: "test-key-0000-1234" });
  const job = await program.call("/search", "POST", { query: "bakers in Boise", source: "google", count: 20 });
  assert.equal(job.status, 200);
  for (let i = 0; i < 100 && (await program.call("/jobs/" + job.body.id)).body.job.state === "running"; i++) {
    await new Promise((r) => setTimeout(r, 100));
  }
  await openSearches(page);
  await page.locator("#searchRows tr", { hasText: "bakers in Boise" }).waitFor();

  // The next entry's load fails: an error toast, and the row stays.
  await page.route("**/api/searches", (route) => route.fulfill({ status: 500, contentType: "application/json", body: "{\"error\":\"The data file couldn't be read.\"}" }));
  await page.locator('.nav-item[data-view="find"]').click();
  await openSearches(page);
  await page.locator(".toast-error", { hasText: "The data file couldn't be read." }).waitFor();
  assert.equal(await page.locator("#searchRows tr", { hasText: "bakers in Boise" }).count(), 1);
  assert.equal(await page.locator("#searchesEmpty").isVisible(), false);
  await page.close();
});

test("Find more while a search runs: the refusal is said and the running search keeps the view", async (t) => {
  const records = [seed.searchRecord("dentists in Denver", "osm", { found: 7, skipped: 2, pagesUsed: 1 })];
  const program = await startProgram({
    seed: seed.dataFile([], { serpApiKey: "test-key-0000-1234" }, records), env: shared.fakes.env,
  });
  t.after(() => program.stop());
  shared.fakes.serp.reset();
  shared.fakes.nominatim.reset();
  const firstPage = gate();
  shared.fakes.serp.answer(serpPage([serpPlace(1), serpPlace(2)]), { hold: firstPage });

  const page = await shared.browser.page();
  const sent = [];
  page.on("request", (r) => { if (r.url().endsWith("/api/search")) sent.push(JSON.parse(r.postData())); });
  await openApp(page, program);
  await page.locator("#findInput").fill("plumbers in Austin");
  await page.locator("#findBtn").click();
  await page.locator("#progress").waitFor();

  await openSearches(page);
  await page.locator("#searchRows tr", { hasText: "dentists in Denver" }).getByRole("button", { name: "Find more" }).click();
  await page.locator(".toast-error", { hasText: "A search is already running. Wait for it to finish." }).waitFor();
  // The find view still shows the Google Maps search that runs.
  assert.equal(await page.locator("#view-find").isVisible(), true);
  assert.equal(await page.locator('#sourceSeg button[data-source="google"]').getAttribute("aria-pressed"), "true");
  assert.equal(await page.locator('#sourceSeg button[data-source="osm"]').getAttribute("aria-pressed"), "false");
  assert.match(await page.locator("#sourceNote").textContent(), /^Finds the most businesses/);
  assert.equal(await page.locator("#findInput").inputValue(), "plumbers in Austin");
  assert.equal(await page.locator("#progressText").textContent(), "Searching Google Maps for \"plumbers in Austin\"");
  assert.equal(await page.locator("#findBtn").isDisabled(), true);
  assert.deepEqual(sent, [
    { query: "plumbers in Austin", source: "google", count: 20 },
    { query: "dentists in Denver", source: "osm", count: 20 },
  ]);
  assert.deepEqual(shared.fakes.nominatim.requests, []);

  // The running search ends as it would have.
  firstPage.open();
  await page.waitForFunction(() => document.getElementById("progress").hidden && document.querySelectorAll(".result-row").length === 2);
  assert.equal(await page.locator('#sourceSeg button[data-source="google"]').getAttribute("aria-pressed"), "true");
  assert.equal(await page.locator("#resultMsg").textContent(), "That's every result for this search. Try a nearby town or different wording to find more.");
  assert.deepEqual(page.problems.filter((p) => !p.includes("status of 409")), []);
  await page.close();
});
