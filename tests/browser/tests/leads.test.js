// The lead list: the 600-row cap with whole-list ticking, the pipeline
// filter, what Export CSV sends, and the drafts dialog's line and warning.
"use strict";
const { test } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const { startProgram } = require("../lib/program");
const { shot, openLeadList } = require("../lib/browser");
const { suite } = require("../lib/suite");
const seed = require("../lib/seed");

const STATUSES = ["New", "Contacted", "Replied", "Demo booked", "Trial", "Customer", "Not interested"];

const shared = suite();

const openLeads = async (program) => openLeadList(await shared.browser.page(), program);

test("1,000 leads draw 600 rows; the head tick box selects all 1,000", async (t) => {
  const leads = [];
  for (let i = 1; i <= 1000; i++) {
    leads.push(seed.lead(i, { status: STATUSES[i % 7], emails: i % 3 ? ["a" + i + "@example.com"] : [] }));
  }
  const program = await startProgram({ seed: seed.dataFile(leads) });
  t.after(() => program.stop());
  const page = await openLeads(program);
  assert.equal(await page.locator("#leadRows tr").count(), 600);
  assert.equal(await page.locator("#leadsSummary").textContent(), "1,000 leads saved, 667 with an email address.");
  await shot(page, "leads");

  await page.locator("#tickAll").check();
  assert.equal(await page.locator("#selCount").textContent(), "1,000");
  assert.equal(await page.locator("#leadRows tr.ticked").count(), 600);
  // Unticking one row leaves the head box half-ticked.
  await page.locator("#leadRows input.row-tick").first().uncheck();
  assert.equal(await page.locator("#selCount").textContent(), "999");
  assert.equal(await page.locator("#tickAll").evaluate((el) => el.indeterminate), true);
  await shot(page, "leads-selected");

  // The legend filters by status and a second click shows all again.
  const replied = page.locator(".pipe-btn", { hasText: "Replied" });
  assert.equal(await replied.locator(".pipe-n").textContent(), "143");
  await replied.click();
  assert.equal(await page.locator("#leadRows tr").count(), 143);
  assert.deepEqual([...new Set(await page.locator("#leadRows .status-pill").evaluateAll((s) => s.map((x) => x.value)))], ["Replied"]);
  assert.equal(await page.locator("#leadsSummary").textContent(), "1,000 leads saved, 667 with an email address. Showing 143.");
  await replied.click();
  assert.equal(await page.locator("#leadRows tr").count(), 600);
  assert.deepEqual(page.problems, []);
  await page.close();
});

test("Export CSV sends the filtered ids, none for the whole list, and nothing when all are hidden", async (t) => {
  const leads = [];
  for (let i = 1; i <= 10; i++) leads.push(seed.lead(i, { emails: i <= 3 ? ["x" + i + "@example.com"] : [] }));
  const program = await startProgram({ seed: seed.dataFile(leads) });
  t.after(() => program.stop());
  const page = await openLeads(program);
  const sent = [];
  page.on("request", (r) => { if (r.url().endsWith("/api/export")) sent.push(JSON.parse(r.postData())); });

  // A status change goes to the server and the pipeline counts it.
  const first = page.locator("#leadRows tr").first();
  await first.locator(".status-pill").hover();
  await first.locator("select.status-pill").selectOption("Replied");
  await page.waitForFunction(() => [...document.querySelectorAll(".pipe-btn")].some((b) => b.textContent === "Replied1"));
  assert.equal((await program.call("/leads")).body.find((l) => l.id === leads[9].id).status, "Replied");
  assert.equal(await page.locator("#leadRows tr").first().locator(".status-pill").evaluate((el) => getComputedStyle(el).color), "rgb(201, 160, 255)");

  await page.locator("#fEmail").check();
  assert.equal(await page.locator("#leadRows tr").count(), 3);
  await page.locator("#exportBtn").click();
  await page.locator(".toast", { hasText: "Saved 3 leads to your Downloads folder" }).waitFor();
  assert.equal(await page.locator(".toast .toast-action").last().textContent(), "Show file");
  await page.locator("#fEmail").uncheck();
  await page.locator("#exportBtn").click();
  await page.locator(".toast", { hasText: "Saved 10 leads to your Downloads folder" }).waitFor();
  assert.deepEqual(sent.map((b) => [...b.ids].sort()), [leads.slice(0, 3).map((l) => l.id).sort(), []]);
  // The server wrote what was asked: the last file holds all ten.
  const files = fs.readdirSync(program.downloads).filter((f) => f.endsWith(".csv"));
  assert.equal(files.length, 1, "two exports in the same minute share a file");
  assert.equal(fs.readFileSync(path.join(program.downloads, files[0]), "utf8").trim().split("\n").length, 11);

  await page.locator("#fText").fill("no such business");
  assert.equal(await page.locator("#leadsEmpty b").textContent(), "No leads match these filters");
  const before = sent.length;
  await page.locator("#exportBtn").click();
  await page.locator(".toast-error", { hasText: "nothing to export" }).waitFor();
  assert.equal(sent.length, before, "an empty list would mean every lead");
  await page.close();
});

test("the drafts dialog names the chosen leads, those without e-mail, and the template's blanks", async (t) => {
  const leads = [];
  for (let i = 1; i <= 8; i++) leads.push(seed.lead(i, { emails: i === 3 ? [] : ["d" + i + "@example.com"] }));
  const tpl = { id: "blanks", name: "With blanks", subject: "For {business}", body: "Hi {first_name},\n[Your name]\n[Phone]  |  [Website]\n[Your name]" };
  const program = await startProgram({
    seed: seed.dataFile(leads, { templates: [{ id: "plain", name: "Plain", subject: "Hello", body: "Hi {first_name}" }, tpl], lastTemplate: "blanks" }),
  });
  t.after(() => program.stop());
  const page = await openLeads(program);
  // Leads 1 to 5 (the list is newest first: found on days 2 to 9).
  for (const l of leads.slice(0, 5)) await page.getByLabel("Select " + l.name).check();
  // Filtering them out of view keeps them chosen.
  await page.locator("#fText").fill("Business 8");
  await page.locator("#draftsBtn").click();
  assert.equal(await page.locator("#draftsLine").textContent(),
    "For the 5 leads you selected. 1 has no email address, so the Email column will be empty for it.");
  assert.equal(await page.locator("#draftsTpl").inputValue(), "blanks");
  assert.ok(await page.locator("#draftsTpl").evaluate((el) => el === document.activeElement));
  assert.equal(await page.locator("#draftsMark").isChecked(), false);
  const warn = page.locator("#draftsWarn");
  assert.equal(await warn.innerText(), "\"With blanks\" still has blanks to fill in, like [Your name] and [Phone] and 1 more. Fill them in first, or the drafts will include them. Edit template");
  assert.deepEqual(await warn.locator("b").allTextContents(), ["[Your name]", "[Phone]"]);
  await shot(page, "drafts-dialog");

  await page.locator("#draftsTpl").selectOption("plain");
  assert.equal(await warn.isVisible(), false);
  await page.keyboard.press("Escape");
  assert.equal(await page.locator("#draftsBack").isVisible(), false);

  // Without a selection the line speaks of the filtered list.
  await page.locator("#selClear").click();
  await page.locator("#fText").fill("");
  await page.locator("#fEmail").check();
  await page.locator("#draftsBtn").click();
  assert.equal(await page.locator("#draftsLine").textContent(), "For the 7 leads shown by your filters.");
  await page.locator("#draftsBack").click({ position: { x: 5, y: 5 } });
  assert.equal(await page.locator("#draftsBack").isVisible(), false);
  await page.locator("#fEmail").uncheck();
  await page.locator("#draftsBtn").click();
  assert.equal(await page.locator("#draftsLine").textContent(),
    "For all 8 leads in your list. Tick leads first to export only some. 1 has no email address, so the Email column will be empty for it.");

  // Exporting with marking: one call however often it is clicked, then the
  // list is reloaded with the marked leads.
  const sent = [];
  page.on("request", (r) => { if (r.url().endsWith("/api/export-drafts")) sent.push(JSON.parse(r.postData())); });
  await page.locator("#draftsMark").check();
  await page.locator("#draftsGo").evaluate((b) => { b.click(); b.click(); });
  await page.locator(".toast", { hasText: "Saved 8 email drafts to your Downloads folder, and marked 8 as Contacted" }).waitFor();
  assert.equal(sent.length, 1);
  assert.equal(sent[0].templateId, "blanks");
  assert.equal(sent[0].markContacted, true);
  assert.equal(sent[0].ids.length, 8);
  assert.equal(await page.locator("#draftsBack").isVisible(), false);
  await page.waitForFunction(() => [...document.querySelectorAll(".pipe-btn")].some((b) => b.textContent === "Contacted8"));
  assert.deepEqual(page.problems, []);
  await page.close();
});

test("Import CSV toasts what was added and skipped, and shows the server's refusal", async (t) => {
  const leads = [1, 2, 3].map((i) => seed.lead(i));
  const program = await startProgram({ seed: seed.dataFile(leads) });
  t.after(() => program.stop());
  const page = await openLeads(program);
  const dir = fs.mkdtempSync(path.join(program.home, "csv-"));
  const csv = (name, text) => {
    const file = path.join(dir, name);
    fs.writeFileSync(file, text);
    return file;
  };
  const rows = (from, to) => Array.from({ length: to - from + 1 }, (_, k) => {
    const i = from + k;
    return "New Shop " + i + ",(808) 555-" + String(2000 + i);
  });
  // Twelve new businesses and the three the list has (same phones).
  const mixed = ["Business,Phone", ...rows(1, 12), ...leads.map((l) => l.name + "," + l.phone)].join("\n");
  await page.locator("#importFile").setInputFiles(csv("mixed.csv", mixed));
  await page.locator(".toast", { hasText: "Imported 12 leads, skipped 3 already in your list" }).waitFor();
  await page.waitForFunction(() => document.querySelectorAll("#leadRows tr").length === 15 && !document.getElementById("importBtn").disabled);
  assert.equal(await page.locator("#leadCount").textContent(), "15");

  await page.locator("#importFile").setInputFiles(csv("fresh.csv", ["Company,Phone", ...rows(13, 24)].join("\n")));
  await page.locator(".toast", { hasText: /^Imported 12 leads$/ }).waitFor();
  // The button is back once the list has been reloaded; until then another
  // file is not taken.
  await page.waitForFunction(() => !document.getElementById("importBtn").disabled);
  assert.equal(await page.locator("#leadCount").textContent(), "27");

  await page.locator("#importFile").setInputFiles(csv("no-name.csv", "Business Type,Phone\nPlumber,555\n"));
  await page.locator(".toast-error", { hasText: "Couldn't find a business name column. Name it \"Business\" or \"Name\"." }).waitFor();
  await shot(page, "leads-imported");
  await page.close();
});
