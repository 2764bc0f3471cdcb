// Notes in the lead drawer are never lost: not when the drawer closes right
// after typing, not when the program answers slowly while the user types on,
// and not when a save fails.
"use strict";
const { test } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const { startProgram } = require("../lib/program");
const { gate } = require("../lib/fakes");
const { openLeadList } = require("../lib/browser");
const { suite } = require("../lib/suite");
const { until } = require("../lib/wait");
const seed = require("../lib/seed");

const shared = suite();

function storedNotes(program, id) {
  const file = JSON.parse(fs.readFileSync(path.join(program.dataDir, "leads.json"), "utf8"));
  return file.leads.find((l) => l.id === id).notes;
}

async function start(t) {
  const leads = [seed.lead(1, { notes: "Old note" }), seed.lead(2)];
  const program = await startProgram({ seed: seed.dataFile(leads) });
  t.after(() => program.stop());
  const page = await openLeadList(await shared.browser.page(), program);
  return { program, page, leads };
}

async function openRow(page, name) {
  await page.locator("#leadRows tr", { hasText: name }).locator(".cell-main.biz").click();
  await page.locator(".drawer-host.open .drawer").waitFor();
}

const area = (page) => page.locator(".drawer-notes-area");
const line = (page) => page.locator(".drawer-notes-line");

// The page's PATCH calls, each held until the test lets it through.
async function holdPatches(page) {
  const held = [];
  await page.route("**/api/leads/*", async (route) => {
    if (route.request().method() !== "PATCH") return route.continue();
    const g = gate();
    held.push({ body: JSON.parse(route.request().postData()), release: g.open });
    await g;
    await route.continue();
  });
  return held;
}

test("notes typed and the drawer closed at once are saved, and flush waits for a save not yet sent", async (t) => {
  const { program, page, leads } = await start(t);
  await openRow(page, "Business 1");
  assert.equal(await area(page).inputValue(), "Old note");
  assert.equal(await area(page).getAttribute("placeholder"), "Who you spoke to, what they said, when to follow up");
  await area(page).press("End");
  await area(page).pressSequentially(". Called Tom");
  assert.equal(await line(page).textContent(), "Saving…");
  await page.keyboard.press("Escape");
  await page.waitForFunction(() => window.pemberloxFlush().then(() => true));
  assert.equal(storedNotes(program, leads[0].id), "Old note. Called Tom");

  // Still within the 500 ms: flush sees the scheduled save and waits for it.
  await openRow(page, "Business 2");
  await area(page).fill("Line one\nLine two");
  await page.evaluate(() => window.pemberloxFlush());
  assert.equal(storedNotes(program, leads[1].id), "Line one\nLine two");
  assert.equal(await line(page).textContent(), "Saved");
  // Reopened, the drawer shows what the program keeps.
  await page.keyboard.press("Escape");
  await openRow(page, "Business 1");
  assert.equal(await area(page).inputValue(), "Old note. Called Tom");
  assert.deepEqual(page.problems, []);
  await page.close();
});

test("slow answers: one save on its way at a time, typing is never overwritten, the newest text ends saved", async (t) => {
  const { program, page, leads } = await start(t);
  const held = await holdPatches(page);
  await openRow(page, "Business 2");
  const waitHeld = (n) => until(() => held.length === n);

  await area(page).pressSequentially("First");
  await waitHeld(1);
  assert.equal(held[0].body.notes, "First");
  await area(page).pressSequentially(" call");
  await page.waitForTimeout(800);
  assert.equal(held.length, 1, "no second save while the first is on its way");

  held[0].release();
  await waitHeld(2);
  assert.equal(held[1].body.notes, "First call");
  assert.equal(await area(page).inputValue(), "First call", "the answer to \"First\" leaves the typed text alone");
  assert.equal(await line(page).textContent(), "Saving…");

  // Typing on while the second is out; its answer comes back afterwards.
  await area(page).pressSequentially(" back Friday");
  await page.waitForTimeout(700);
  held[1].release();
  await waitHeld(3);
  assert.equal(await area(page).inputValue(), "First call back Friday");
  assert.equal(held[2].body.notes, "First call back Friday");
  held[2].release();
  await page.waitForFunction(() => document.querySelector(".drawer-notes-line").textContent === "Saved");
  assert.equal(storedNotes(program, leads[1].id), "First call back Friday");
  assert.equal(await area(page).inputValue(), "First call back Friday");
  // The page's copy holds the newest text too.
  await page.keyboard.press("Escape");
  await openRow(page, "Business 2");
  assert.equal(await area(page).inputValue(), "First call back Friday");
  assert.equal(held.length, 3);
  assert.deepEqual(page.problems, []);
  await page.close();
});

test("a failed save keeps the text, says why, and the next keystroke tries again", async (t) => {
  const { program, page, leads } = await start(t);
  const failing = async (route) => {
    if (route.request().method() !== "PATCH") return route.continue();
    await route.fulfill({ status: 500, contentType: "application/json", body: "{\"error\":\"Couldn't save the data file: disk full\"}" });
  };
  await page.route("**/api/leads/*", failing);
  await openRow(page, "Business 1");
  await area(page).fill("Wants a quote in May");
  await page.waitForFunction(() => document.querySelector(".drawer-notes-line").textContent.includes("disk full"));
  assert.equal(await line(page).textContent(), "Couldn't save the data file: disk full");
  assert.equal(await area(page).inputValue(), "Wants a quote in May");
  assert.equal(storedNotes(program, leads[0].id), "Old note");

  // Closed and opened again, the unsaved text is still there, and so is why.
  await page.keyboard.press("Escape");
  await openRow(page, "Business 1");
  assert.equal(await area(page).inputValue(), "Wants a quote in May");
  assert.equal(await line(page).textContent(), "Couldn't save the data file: disk full");

  await page.unroute("**/api/leads/*", failing);
  await area(page).press("End");
  await area(page).pressSequentially("!");
  await page.waitForFunction(() => document.querySelector(".drawer-notes-line").textContent === "Saved");
  assert.equal(storedNotes(program, leads[0].id), "Wants a quote in May!");
  assert.deepEqual(page.problems.filter((p) => !p.includes("500")), []);
  await page.close();
});
