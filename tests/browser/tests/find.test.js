// The find view against the real program and a fake SerpApi: the key notice,
// a blank search, the count choice, progress while a job runs, what the rows
// say once it has stopped, the meter after a search, and more.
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
  // Sent twice at once: both go to the program, which takes one and refuses
  // the other; the refusal is said, and the search taken runs on.
  await page.locator("#findForm").evaluate((form) => { form.requestSubmit(); form.requestSubmit(); });
  await page.locator(".toast-error", { hasText: "A search is already running. Wait for it to finish." }).waitFor();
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
    { query: "plumbers in Austin", source: "google", count: 10 },
  ]);
  // The leftover and two more: three of ten wanted, and nothing more to fetch.
  assert.equal(await page.locator("#resultMsg").textContent(), "That's every result for this search. Try a nearby town or different wording to find more.");
  assert.equal(await page.locator("#moreBtn").isVisible(), false);
  // The refused call is the only failed load.
  assert.deepEqual(page.problems.filter((p) => !p.includes("status of 409")), []);
  await page.close();
});

// The texts of each result row: name, person line and e-mail line.
function rowTexts(page) {
  return page.locator(".result-row").evaluateAll((rows) => rows.map((r) => [
    r.querySelector(".result-name").textContent, r.querySelector(".person").textContent,
    r.querySelectorAll(".reach-line")[1].textContent,
  ]));
}

// Waits for the job to stop: its progress panel goes and the buttons come back.
function jobStopped(page) {
  return page.waitForFunction(() => document.getElementById("progress").hidden && !document.getElementById("findBtn").disabled);
}

test("rows say Checking… only while the search runs, never for sites it won't visit", async (t) => {
  const program = await startProgram({
    seed: seed.dataFile([], { serpApiKey: "test-key-0000-1234" }), env: shared.fakes.env,
  });
  t.after(() => program.stop());
  shared.fakes.serp.reset();
  const secondPage = gate();
  // A Facebook page is never visited; 127.0.0.1 is refused, as an
  // unreachable site would be; the third business has no web site.
  shared.fakes.serp.answer(serpPage([
    serpPlace(1, { website: "https://www.facebook.com/place1bakery" }),
    serpPlace(2, { website: "http://127.0.0.1:9/" }),
    serpPlace(3),
  ], 20));
  shared.fakes.serp.answer(serpPage([serpPlace(4)]), { hold: secondPage });

  const page = await shared.browser.page();
  await openApp(page, program);
  await page.locator("#countSeg button", { hasText: "10" }).click();
  await page.locator("#findInput").fill("bakeries in Austin");
  await page.locator("#findBtn").click();
  await page.waitForFunction(() => document.querySelectorAll(".result-row").length === 3);
  // Still searching: the sites wait for their visit.
  assert.deepEqual(await rowTexts(page), [
    ["Place 1", "Looking for a contact person…", "Checking website…"],
    ["Place 2", "Looking for a contact person…", "Checking website…"],
    ["Place 3", "No contact person found", "No email found"],
  ]);

  secondPage.open();
  await jobStopped(page);
  assert.deepEqual(await rowTexts(page), [
    ["Place 1", "No contact person found", "No email found"],
    ["Place 2", "No contact person found", "No email found"],
    ["Place 3", "No contact person found", "No email found"],
    ["Place 4", "No contact person found", "No email found"],
  ]);
  assert.deepEqual(page.problems, []);
  await page.close();
});

test("a stopped job's unvisited leads show what was found, whatever the report says", async (t) => {
  const program = await startProgram({
    seed: seed.dataFile([], { serpApiKey: "test-key-0000-1234" }), env: shared.fakes.env,
  });
  t.after(() => program.stop());
  shared.fakes.serp.reset();
  shared.fakes.serp.answer({ error: "SerpApi is down for maintenance." }, { status: 503 });
  const page = await shared.browser.page();
  // The job's own reports, each lead given as a site still to visit; the
  // second, held until the test has looked, tells that the job ended with an
  // error after its first page.
  let polls = 0;
  const ended = gate();
  await page.route("**/api/jobs/*", async (route) => {
    const res = await route.fetch();
    const body = await res.json();
    if (++polls > 1) await ended;
    body.leads = [1, 2].map((i) => seed.lead(i, { website: "https://www.place" + i + ".com/", emails: [], enriched: false }));
    body.job.foundIds = body.leads.map((l) => l.id);
    body.job.state = polls === 1 ? "running" : "error";
    body.job.step = "searching";
    await route.fulfill({ response: res, json: body });
  });
  await openApp(page, program);
  await page.locator("#findInput").fill("bakeries in Austin");
  await page.locator("#findBtn").click();
  await page.waitForFunction(() => document.querySelectorAll(".result-row").length === 2);
  assert.deepEqual(await rowTexts(page), [
    ["Business 1", "Looking for a contact person…", "Checking website…"],
    ["Business 2", "Looking for a contact person…", "Checking website…"],
  ]);
  ended.open();
  await jobStopped(page);
  assert.deepEqual(await rowTexts(page), [
    ["Business 1", "No contact person found", "No email found"],
    ["Business 2", "No contact person found", "No email found"],
  ]);
  assert.equal(polls, 2);
  assert.deepEqual(page.problems, []);
  await page.close();
});

test("after a Google Maps search the meter shows a fresh count", async (t) => {
  const program = await startProgram({
    seed: seed.dataFile([], { serpApiKey: "test-key-0000-1234" }), env: shared.fakes.env,
  });
  const account = shared.fakes.serp.fixed["/account.json"];
  let left = 20;
  shared.fakes.serp.fixed["/account.json"] = () => ({
    body: { ...account, plan_searches_left: left, total_searches_left: left, this_month_usage: 250 - left },
  });
  t.after(() => { shared.fakes.serp.fixed["/account.json"] = account; return program.stop(); });
  shared.fakes.serp.reset();
  shared.fakes.serp.answer(serpPage([serpPlace(1), serpPlace(2)]));

  const page = await shared.browser.page();
  const usage = [];
  page.on("request", (r) => { if (r.url().includes("/api/usage")) usage.push(new URL(r.url()).search); });
  await openApp(page, program);
  await page.locator("#meterLeft", { hasText: "20" }).waitFor();
  // The search spends one; the program's reading from start-up is still
  // young enough to be answered again unless a fresh one is asked for.
  left = 19;
  await page.locator("#findInput").fill("plumbers in Austin");
  await page.locator("#findBtn").click();
  await jobStopped(page);
  await page.locator("#meterLeft", { hasText: "19" }).waitFor();
  assert.equal(await page.locator("#meterNote").textContent(), "left of 250 this month");
  assert.deepEqual(usage, ["", "?fresh=1"]);
  assert.deepEqual(page.problems, []);
  await page.close();
});
