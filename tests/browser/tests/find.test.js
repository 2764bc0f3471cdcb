// The find view against the real program and a fake SerpApi: the key notice,
// a blank search, the count choice, progress while a job runs, and more.
"use strict";
const { test } = require("node:test");
const assert = require("node:assert/strict");
const { startProgram } = require("../lib/program");
const { gate, serpPlace, serpPage } = require("../lib/fakes");
const { shot, openApp } = require("../lib/browser");
const { suite } = require("../lib/suite");
const seed = require("../lib/seed");

const shared = suite({ fakes: true });

// POST /api/search bodies the page sends.
function searchCalls(page) {
  const calls = [];
  page.on("request", (r) => { if (r.url().endsWith("/api/search")) calls.push(JSON.parse(r.postData())); });
  return calls;
}

test("Google Maps without a key shows the key notice and sends nothing", async (t) => {
  const program = await startProgram({ seed: seed.dataFile([]), env: shared.fakes.env });
  t.after(() => program.stop());
  const page = await shared.browser.page();
  const calls = searchCalls(page);
  await openApp(page, program);

  assert.equal(await page.locator("#keyNotice").isVisible(), true);
  assert.equal(await page.locator("#keyNotice b").textContent(), "Add your free SerpApi key to search Google Maps.");
  assert.equal(await page.locator("#sourceNote").isVisible(), false);
  assert.equal(await page.locator("#meter").isVisible(), false, "no meter without a key");
  await shot(page, "find-no-key");

  await page.locator("#findInput").fill("plumbers in Austin, TX");
  await page.locator("#findBtn").click();
  await page.waitForTimeout(300);
  assert.deepEqual(calls, []);

  await page.getByRole("button", { name: "OpenStreetMap" }).click();
  assert.equal(await page.locator("#keyNotice").isVisible(), false);
  assert.match(await page.locator("#sourceNote").textContent(), /^Free with no account or monthly limit/);

  // A field of spaces only asks for words and sends nothing.
  await page.locator("#findInput").fill("   ");
  await page.locator("#findInput").press("Enter");
  await page.locator(".toast").filter({ hasText: "Type what you're looking for first" }).waitFor();
  assert.equal(await page.locator(".toast").last().textContent(), "Type what you're looking for first, like \"plumbers in Austin, TX\".");
  assert.deepEqual(calls, []);

  // An example fills the field without searching.
  await page.getByRole("button", { name: "property managers in Las Vegas" }).click();
  assert.equal(await page.locator("#findInput").inputValue(), "property managers in Las Vegas");
  assert.deepEqual(calls, []);
  assert.deepEqual(page.problems, []);
  await page.close();
});

test("a Google Maps job: progress while it runs, results, and Find 10 more", async (t) => {
  const known = seed.lead(1, { placeId: "place-1", name: "Place 1" });
  const program = await startProgram({
    seed: seed.dataFile([known], { serpApiKey: "test-key-0000-1234" }), env: shared.fakes.env,
  });
  t.after(() => program.stop());
  shared.fakes.serp.reset();
  const secondPage = gate();
  // Page one: the known business and five new ones; page two waits.
  shared.fakes.serp.answer(serpPage([1, 2, 3, 4, 5, 6].map((i) => serpPlace(i)), 20));
  shared.fakes.serp.answer(serpPage([7, 8, 9, 10, 11, 12].map((i) => serpPlace(i)), 40), { hold: secondPage });
  shared.fakes.serp.answer(serpPage([13, 14].map((i) => serpPlace(i))));

  const page = await shared.browser.page();
  const calls = searchCalls(page);
  await openApp(page, program);
  // 20 of 250 searches left: the meter is 8 % full and in the danger colour.
  await page.locator("#meterLeft", { hasText: "20" }).waitFor();
  assert.equal(await page.locator("#meterNote").textContent(), "left of 250 this month");
  assert.equal(await page.locator("#meterFill").evaluate((el) => el.style.width), "8%");
  assert.equal(await page.locator("#meterFill").evaluate((el) => getComputedStyle(el).backgroundColor), "rgb(255, 138, 128)");
  await page.locator("#countSeg button", { hasText: "10" }).click();
  assert.equal(await page.locator("#findBtn").textContent(), "Find 10 leads");
  assert.equal(await page.locator("#moreBtn").textContent(), "Find 10 more");

  await page.locator("#findInput").fill("  plumbers in Austin  ");
  // Sent twice at once: the second goes nowhere while the first call runs.
  await page.locator("#findForm").evaluate((form) => { form.requestSubmit(); form.requestSubmit(); });
  const progress = page.locator("#progressText");
  await page.waitForFunction(() => document.getElementById("progressText").textContent.startsWith("Found 5"));
  assert.equal(await progress.textContent(), "Found 5 new so far, skipped 1 already in your list");
  assert.equal(await page.locator("#progressFill").evaluate((el) => el.style.width), "37.5%");
  assert.equal(await page.locator("#findInput").inputValue(), "plumbers in Austin");
  assert.equal(await page.locator("#findBtn").isDisabled(), true);
  assert.equal(await page.locator(".result-row").count(), 5);
  await shot(page, "find-running");

  // While websites are checked: the job's own report, taken to 3 of 4.
  await page.route("**/api/jobs/*", async (route) => {
    const res = await route.fetch();
    const body = await res.json();
    Object.assign(body.job, { step: "checking", checkDone: 3, checkTotal: 4, state: "running" });
    await route.fulfill({ response: res, json: body });
  });
  await page.waitForFunction(() => document.getElementById("progressText").textContent.startsWith("Checking"));
  assert.equal(await progress.textContent(), "Checking websites for emails: 3 of 4");
  assert.equal(await page.locator("#progressFill").evaluate((el) => el.style.width), "88.5%");
  await page.unroute("**/api/jobs/*");

  secondPage.open();
  await page.locator("#moreBtn").waitFor({ state: "visible" });
  assert.equal(await page.locator("#progress").isVisible(), false);
  assert.equal(await page.locator(".result-row").count(), 10);
  const stats = await page.locator(".stat").allInnerTexts();
  assert.deepEqual(stats.map((s) => s.replace(/\s+/g, " ")), [
    "10 new leads", "0 with an email", "0 with a contact person", "1 already in your list", "2 searches used",
  ]);
  assert.equal(await page.locator("#resultMsg").isVisible(), false);
  assert.equal(await page.locator("#leadCount").textContent(), "11");
  await shot(page, "find-results");

  await page.locator("#moreBtn").click();
  await page.waitForFunction(() => document.querySelectorAll(".result-row").length === 3 && !document.getElementById("moreBtn").disabled);
  assert.deepEqual(calls, [
    { query: "plumbers in Austin", source: "google", count: 10 },
    { query: "plumbers in Austin", source: "google", count: 10 },
  ]);
  // The leftover and two more: three of ten wanted, and nothing more to fetch.
  assert.equal(await page.locator("#resultMsg").textContent(), "That's every result for this search. Try a nearby town or different wording to find more.");
  assert.equal(await page.locator("#moreBtn").isVisible(), false);
  assert.deepEqual(page.problems, []);
  await page.close();
});
