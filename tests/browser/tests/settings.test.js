// The settings view against the real program and a fake SerpApi: the key
// block, the search defaults, the template editor with its unsaved-changes
// rule and failed saves, the order of saves, and the data block.
"use strict";
const { test } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const { startProgram } = require("../lib/program");
const { gate } = require("../lib/fakes");
const { shot, openApp } = require("../lib/browser");
const { suite } = require("../lib/suite");
const seed = require("../lib/seed");

const shared = suite({ fakes: true });

const ACCOUNT = { searches_per_month: 250, plan_searches_left: 20, total_searches_left: 20, this_month_usage: 230, plan_name: "Free Plan" };
const BAD_KEY = "refused-key-9999";

function tpl(id, name, subject = "Hello {business}", body = "Hi {first_name},\n\nThanks") {
  return { id, name, subject, body };
}

async function open(program) {
  const page = await shared.browser.page();
  await openApp(page, program);
  await page.locator('.nav-item[data-view="settings"]').click();
  return page;
}

// The bodies of the PUT /api/settings requests the page sends.
function settingsPuts(page) {
  const puts = [];
  page.on("request", (r) => { if (r.url().endsWith("/api/settings") && r.method() === "PUT") puts.push(JSON.parse(r.postData())); });
  return puts;
}

// Makes the program's next saves of the data file fail: a folder where it
// writes its temporary file. Gives back the function that undoes it.
function failSaves(program) {
  const tmp = path.join(program.dataDir, "leads.json.tmp");
  fs.mkdirSync(tmp);
  return () => fs.rmSync(tmp, { recursive: true, force: true });
}

// Waits until `check` holds, for up to five seconds.
async function until(check) {
  for (let i = 0; i < 50 && !check(); i++) await new Promise((r) => setTimeout(r, 100));
}

async function savedTemplates(program) {
  return (await program.call("/bootstrap")).body.settings.templates;
}

function tplMsg(page) {
  return page.locator("#tplMsg").evaluate((el) => [el.textContent, el.className]);
}

test("the SerpApi key: an empty field, a key SerpApi refuses, one it takes, and the check", async (t) => {
  shared.fakes.serp.fixed["/account.json"] = (url) => (url.includes("api_key=" + BAD_KEY)
    ? { status: 401, body: { error: "Invalid API key." } } : { body: ACCOUNT });
  t.after(() => { shared.fakes.serp.fixed["/account.json"] = ACCOUNT; });
  const program = await startProgram({ seed: seed.dataFile([]), env: shared.fakes.env });
  t.after(() => program.stop());
  const page = await open(program);
  const puts = settingsPuts(page);
  const opened = [];
  await page.route("**/api/open", (route) => { opened.push(JSON.parse(route.request().postData())); route.fulfill({ json: { ok: true } }); });
  // Every text the key's message line shows, in order.
  await page.evaluate(() => {
    window.keyMsgs = [];
    new MutationObserver(() => window.keyMsgs.push(document.getElementById("keyMsg").textContent))
      .observe(document.getElementById("keyMsg"), { childList: true, characterData: true, subtree: true });
  });
  const msg = () => page.locator("#keyMsg").evaluate((el) => [el.textContent, el.className]);

  assert.equal(await page.locator("#keyState").textContent(), "No key saved yet");
  assert.equal(await page.locator("#keyInput").getAttribute("type"), "password");
  assert.equal(await page.locator("#keyInput").getAttribute("placeholder"), "Paste your SerpApi key");
  await shot(page, "settings");

  // The two SerpApi pages open in the user's browser.
  await page.getByRole("button", { name: "serpapi.com" }).click();
  await page.getByRole("button", { name: "your API key page" }).click();
  await until(() => opened.length === 2);
  assert.deepEqual(opened, [{ url: "https://serpapi.com/users/sign_up" }, { url: "https://serpapi.com/manage-api-key" }]);

  await page.locator("#keyInput").fill("   ");
  await page.locator("#keySave").click();
  assert.deepEqual(await msg(), ["Paste your key first.", "msg error"]);
  await page.locator("#keyCheck").click();
  await page.waitForFunction(() => document.getElementById("keyMsg").textContent !== "Checking…");
  assert.deepEqual(await msg(), ["No SerpApi key saved yet.", "msg error"]);
  assert.deepEqual(puts, [], "an empty key sends nothing");

  await page.locator("#keyInput").fill("  " + BAD_KEY + " ");
  await page.locator("#keySave").click();
  await page.waitForFunction(() => document.getElementById("keyMsg").textContent.startsWith("SerpApi"));
  assert.deepEqual(await msg(), ["SerpApi didn't accept your key. Open Settings and paste it again.", "msg error"]);
  assert.deepEqual(await page.evaluate(() => window.keyMsgs.slice(-2)),
    ["Saved. Checking it with SerpApi…", "SerpApi didn't accept your key. Open Settings and paste it again."]);
  assert.deepEqual(puts, [{ serpApiKey: BAD_KEY }]);
  assert.equal(await page.locator("#keyInput").inputValue(), "");
  assert.equal(await page.locator("#keyState").textContent(), "Key saved, ending in 9999");
  assert.equal(await page.locator("#keyState b").textContent(), "9999");

  await page.locator("#keyInput").fill("working-key-1234");
  await page.locator("#keySave").click();
  await page.waitForFunction(() => document.getElementById("keyMsg").classList.contains("success"));
  assert.deepEqual(await msg(), ["Key works. You have 20 searches left this month.", "msg success"]);
  assert.equal(await page.locator("#keyState").textContent(), "Key saved, ending in 1234");
  assert.equal(await page.locator("#meter").isVisible(), true);
  assert.equal(await page.locator("#meterLeft").textContent(), "20");

  await page.locator("#keyCheck").click();
  await page.waitForFunction(() => document.getElementById("keyMsg").textContent.includes(" of "));
  assert.deepEqual(await msg(), ["20 of 250 searches left this month.", "msg success"]);
  // A key too short to have a hint is still shown as saved.
  await page.evaluate(() => { window.keyMsgs = []; });
  await page.locator("#keyInput").fill("abcd");
  await page.locator("#keySave").click();
  await page.waitForFunction(() => window.keyMsgs.some((m) => m.startsWith("Key works")));
  assert.equal(await page.locator("#keyState").textContent(), "Key saved");
  // The find view no longer asks for a key.
  await page.locator('.nav-item[data-view="find"]').click();
  assert.equal(await page.locator("#keyNotice").isVisible(), false);
  // The browser logs the refused usage calls; nothing else went wrong.
  assert.deepEqual(page.problems.filter((p) => !p.includes("status of 400")), []);
  await page.close();
});

test("search defaults are saved and toasted; the find view keeps its current choices", async (t) => {
  const program = await startProgram({ seed: seed.dataFile([]), env: shared.fakes.env });
  t.after(() => program.stop());
  const page = await open(program);
  const pressed = (seg) => page.locator(seg + ' button[aria-pressed="true"]').textContent();
  assert.equal(await pressed("#defSourceSeg"), "Google Maps (SerpApi)");
  assert.equal(await pressed("#defCountSeg"), "20");

  await page.getByRole("button", { name: "OpenStreetMap (no account)" }).click();
  await page.locator(".toast", { hasText: "Default source saved" }).waitFor();
  await page.locator("#defCountSeg").getByRole("button", { name: "10" }).click();
  await page.locator(".toast", { hasText: "Default count saved" }).waitFor();
  const saved = (await program.call("/bootstrap")).body.settings;
  assert.equal(saved.defaultSource, "osm");
  assert.equal(saved.defaultCount, 10);
  assert.equal(await pressed("#defSourceSeg"), "OpenStreetMap (no account)");
  assert.equal(await pressed("#defCountSeg"), "10");
  assert.equal(await pressed("#sourceSeg"), "Google Maps");
  assert.equal(await pressed("#countSeg"), "20");

  // The blocks put their introduction beside the controls, and under them
  // in a narrow window.
  const layout = () => page.locator(".block").first().evaluate((b) => {
    const [intro, body] = [b.children[0].getBoundingClientRect(), b.children[1].getBoundingClientRect()];
    return { introWidth: intro.width, beside: body.left >= intro.right, below: body.top >= intro.bottom };
  });
  assert.deepEqual(await layout(), { introWidth: 300, beside: true, below: false });
  await page.setViewportSize({ width: 1000, height: 860 });
  assert.equal((await layout()).below, true);
  await page.setViewportSize({ width: 1320, height: 860 });

  // A save the program can't write is an error toast.
  t.after(failSaves(program));
  await page.locator("#defCountSeg").getByRole("button", { name: "20" }).click();
  await page.locator(".toast-error").waitFor();
  assert.notEqual(await page.locator(".toast-error").textContent(), "");
  assert.equal(await page.locator(".toast", { hasText: "Default count saved" }).count(), 1);
  await page.close();
});

test("the template editor: blanks warning, saving before switching, leaving the view, save, new and delete", async (t) => {
  const program = await startProgram({
    seed: seed.dataFile([], {
      templates: [tpl("first-contact", "First contact"), tpl("follow-up", "Follow-up", "Following up, {business}")],
      lastTemplate: "follow-up",
    }),
    env: shared.fakes.env,
  });
  t.after(() => program.stop());
  const page = await open(program);
  const fields = () => page.evaluate(() => ["tplList", "tplName", "tplSubject", "tplBody"].map((id) => document.getElementById(id).value));

  // The current template opens first; the fields carry the program's limits.
  assert.deepEqual(await page.locator("#tplList option").allTextContents(), ["First contact", "Follow-up"]);
  assert.deepEqual(await fields(), ["follow-up", "Follow-up", "Following up, {business}", "Hi {first_name},\n\nThanks"]);
  assert.deepEqual(await page.evaluate(() => ["tplName", "tplSubject", "tplBody"].map((id) => document.getElementById(id).maxLength)), [60, 300, 20000]);
  assert.equal(await page.locator("#tplWarn").isVisible(), false);

  // The warning follows every keystroke of the message.
  await page.locator("#tplBody").press("End");
  await page.locator("#tplBody").pressSequentially("\n[Your phone");
  assert.equal(await page.locator("#tplWarn").isVisible(), false);
  await page.locator("#tplBody").press("]");
  assert.equal(await page.locator("#tplWarn").textContent(),
    "Replace the parts in brackets with your own details, like [Your phone]. Until then, Pemberlox reminds you before you copy or export this template.");
  assert.equal(await page.locator("#tplWarn b").textContent(), "[Your phone]");
  await shot(page, "settings-templates");

  // Unsaved edits survive leaving and entering the view again.
  await page.locator("#tplSubject").fill("Edited subject");
  await page.locator('.nav-item[data-view="leads"]').click();
  await page.locator('.nav-item[data-view="settings"]').click();
  assert.equal(await page.locator("#tplSubject").inputValue(), "Edited subject");

  // Choosing another template saves the edits first.
  await page.locator("#tplList").selectOption("first-contact");
  await page.locator(".toast", { hasText: "Saved your changes to the last template" }).waitFor();
  assert.deepEqual(await fields(), ["first-contact", "First contact", "Hello {business}", "Hi {first_name},\n\nThanks"]);
  assert.deepEqual((await savedTemplates(program))[1], tpl("follow-up", "Follow-up", "Edited subject", "Hi {first_name},\n\nThanks\n[Your phone]"));
  // Without edits, choosing saves nothing.
  const puts = settingsPuts(page);
  await page.locator("#tplList").selectOption("follow-up");
  await page.locator("#tplList").selectOption("first-contact");
  assert.deepEqual(puts, []);

  // Save template shows what the program stored (the name trimmed).
  await page.locator("#tplName").fill("  Intro  ");
  await page.locator("#tplSave").click();
  await page.waitForFunction(() => document.getElementById("tplMsg").textContent === "Template saved");
  assert.deepEqual(await tplMsg(page), ["Template saved", "msg success"]);
  assert.equal(await page.locator("#tplName").inputValue(), "Intro");
  assert.deepEqual(await page.locator("#tplList option").allTextContents(), ["Intro", "Follow-up"]);

  // New template: added, opened, its name selected for typing over.
  await page.locator("#tplNew").click();
  await page.waitForFunction(() => document.getElementById("tplMsg").textContent.startsWith("New template added"));
  assert.deepEqual(await tplMsg(page), ["New template added. Give it a name and write your message.", "msg"]);
  const after = await savedTemplates(program);
  assert.equal(after.length, 3);
  assert.match(after[2].id, /^[0-9a-f]{16}$/);
  assert.deepEqual(await fields(), [after[2].id, "New template", "Quick question for {business}", "Hi {first_name},\n\n\n\nThanks,\n[Your name]\n[Your business]"]);
  assert.deepEqual(await page.evaluate(() => {
    const el = document.activeElement;
    return [el.id, el.selectionStart, el.selectionEnd];
  }), ["tplName", 0, "New template".length]);

  // Delete clicked once and left alone disarms itself and deletes nothing.
  await page.locator("#tplDelete").click();
  assert.equal(await page.locator("#tplDelete").textContent(), "Click again to delete");
  await page.waitForTimeout(4000);
  assert.equal(await page.locator("#tplDelete").textContent(), "Delete");
  assert.equal((await savedTemplates(program)).length, 3);
  // Twice in a row deletes it; the editor shows the current template.
  await page.locator("#tplDelete").click();
  await page.locator("#tplDelete").click();
  await page.waitForFunction(() => document.getElementById("tplMsg").textContent.startsWith("Deleted"));
  assert.equal(await page.locator("#tplMsg").textContent(), "Deleted \"New template\"");
  assert.deepEqual((await savedTemplates(program)).map((x) => x.name), ["Intro", "Follow-up"]);
  assert.equal(await page.locator("#tplList").inputValue(), "follow-up");

  // With one template left, Delete is off.
  await page.locator("#tplDelete").click();
  await page.locator("#tplDelete").click();
  await page.waitForFunction(() => document.getElementById("tplDelete").disabled);
  assert.equal(await page.locator("#tplDelete").getAttribute("title"), "Keep at least one template");
  await page.locator("#tplDelete").click({ force: true });
  assert.equal(await page.locator("#tplDelete").textContent(), "Delete");
  assert.deepEqual((await savedTemplates(program)).map((x) => x.name), ["Intro"]);
  assert.deepEqual(page.problems, []);
  await page.close();
});

test("a 31st template is refused and the list stays at 30", async (t) => {
  const list = [];
  for (let i = 1; i <= 30; i++) list.push(tpl("t" + i, "Template " + i));
  const program = await startProgram({ seed: seed.dataFile([], { templates: list }), env: shared.fakes.env });
  t.after(() => program.stop());
  const page = await open(program);
  await page.locator("#tplNew").click();
  await page.waitForFunction(() => document.getElementById("tplMsg").textContent !== "");
  assert.deepEqual(await tplMsg(page), ["You can save up to 30 email templates.", "msg error"]);
  assert.equal(await page.locator("#tplList option").count(), 30);
  assert.equal((await savedTemplates(program)).length, 30);
  await page.close();
});

test("a failed save before opening another template keeps the edits and stays on the edited template", async (t) => {
  const program = await startProgram({
    seed: seed.dataFile([seed.lead(1)], {
      templates: [tpl("a", "Alpha"), tpl("b", "Beta", "Hi {business}", "Hi,\n[Your name]")], lastTemplate: "a",
    }),
    env: shared.fakes.env,
  });
  t.after(() => program.stop());
  const page = await open(program);
  await page.locator("#tplSubject").fill("Unsaved subject");
  let undo = failSaves(program);

  // Choosing Beta in the list.
  await page.locator("#tplList").selectOption("b");
  await page.waitForFunction(() => document.getElementById("tplMsg").textContent !== "");
  const [text, cls] = await tplMsg(page);
  assert.equal(cls, "msg error");
  assert.notEqual(text, "");
  assert.equal(await page.locator("#tplList").inputValue(), "a");
  assert.equal(await page.locator("#tplName").inputValue(), "Alpha");
  assert.equal(await page.locator("#tplSubject").inputValue(), "Unsaved subject");
  assert.equal(await page.locator(".toast", { hasText: "Saved your changes" }).count(), 0);

  // "Edit template" in the drafts dialog asks for Beta.
  const editBeta = async () => {
    await page.locator('.nav-item[data-view="leads"]').click();
    await page.locator("#draftsBtn").click();
    await page.locator("#draftsTpl").selectOption("b");
    await page.locator("#draftsWarn").getByRole("button", { name: "Edit template" }).click();
    await page.locator("#view-settings").waitFor();
  };
  await page.evaluate(() => { document.getElementById("tplMsg").textContent = ""; });
  await editBeta();
  await page.waitForFunction(() => document.getElementById("tplMsg").textContent !== "");
  assert.equal((await tplMsg(page))[1], "msg error");
  assert.equal(await page.locator("#tplList").inputValue(), "a");
  assert.equal(await page.locator("#tplSubject").inputValue(), "Unsaved subject");

  // Once the program can save again, the same step saves and opens Beta.
  undo();
  await editBeta();
  await page.locator(".toast", { hasText: "Saved your changes to the last template" }).waitFor();
  await page.waitForFunction(() => document.getElementById("tplList").value === "b");
  assert.equal(await page.locator("#tplSubject").inputValue(), "Hi {business}");
  assert.equal(await page.evaluate(() => document.activeElement.id), "tplBody");
  assert.equal(await page.locator("#tplMsg").textContent(), "", "the earlier error is gone");
  assert.equal((await savedTemplates(program))[0].subject, "Unsaved subject");
  await page.close();
});

test("saves go out one at a time, so a late answer never writes an older list back; flush waits for them", async (t) => {
  const program = await startProgram({
    seed: seed.dataFile([], { templates: [tpl("a", "Alpha"), tpl("b", "Beta")] }), env: shared.fakes.env,
  });
  t.after(() => program.stop());
  const page = await open(program);
  const held = gate();
  let reached = 0;
  await page.route("**/api/settings", async (route) => {
    if (++reached === 1) await held;
    route.continue();
  });

  // Save template (held on its way), then at once New template and a default.
  await page.locator("#tplSubject").fill("First save");
  await page.locator("#tplSave").click();
  await page.locator("#tplNew").click();
  await page.getByRole("button", { name: "OpenStreetMap (no account)" }).click();
  await page.waitForTimeout(400);
  assert.equal(reached, 1, "the later saves wait for the first answer");
  const flushed = page.evaluate(() => window.pemberloxFlush().then(() => "flushed"));
  await page.waitForTimeout(200);
  held.open();
  assert.equal(await flushed, "flushed");

  const saved = (await program.call("/bootstrap")).body.settings;
  assert.deepEqual(saved.templates.map((x) => [x.name, x.subject]),
    [["Alpha", "First save"], ["Beta", "Hello {business}"], ["New template", "Quick question for {business}"]]);
  assert.equal(saved.defaultSource, "osm");
  assert.equal(reached, 3);
  await page.locator(".toast", { hasText: "Default source saved" }).waitFor();
  assert.deepEqual(await page.locator("#tplList option").allTextContents(), ["Alpha", "Beta", "New template"]);
  assert.equal(await page.locator("#tplName").inputValue(), "New template");
  await page.close();
});

test("a template deleted while an earlier save is on its way is not written back by the next step", async (t) => {
  const program = await startProgram({
    seed: seed.dataFile([], { templates: [tpl("a", "Alpha"), tpl("b", "Beta"), tpl("c", "Gamma")], lastTemplate: "a" }),
    env: shared.fakes.env,
  });
  t.after(() => program.stop());
  const page = await open(program);
  const held = gate();
  await page.route("**/api/settings", async (route) => {
    await held;
    route.continue();
  });
  // Delete Alpha (its save held back), then at once ask for a new template.
  await page.locator("#tplDelete").click();
  await page.locator("#tplDelete").click();
  await page.locator("#tplNew").click();
  await page.waitForTimeout(300);
  held.open();
  await page.waitForFunction(() => document.getElementById("tplMsg").textContent.startsWith("New template added"));
  assert.deepEqual((await savedTemplates(program)).map((x) => x.name), ["Beta", "Gamma", "New template"]);
  assert.deepEqual(await page.locator("#tplList option").allTextContents(), ["Beta", "Gamma", "New template"]);
  await page.close();
});

test("your data: the folder's full path, opening it, and exporting every lead", async (t) => {
  const program = await startProgram({ seed: seed.dataFile([seed.lead(1), seed.lead(2), seed.lead(3)]), env: shared.fakes.env });
  t.after(() => program.stop());
  const page = await shared.browser.page();
  await openApp(page, program);
  // A filter set in the lead list does not narrow the export here.
  await page.locator('.nav-item[data-view="leads"]').click();
  await page.locator("#fText").fill("Business 2");
  await page.locator('.nav-item[data-view="settings"]').click();
  const sent = [];
  page.on("request", (r) => { if (r.url().endsWith("/api/export")) sent.push(JSON.parse(r.postData())); });
  const opened = [];
  await page.route("**/api/open", (route) => { opened.push(JSON.parse(route.request().postData())); route.fulfill({ json: { ok: true } }); });

  assert.equal(await page.locator("#dataPath").textContent(), program.dataDir);
  await page.getByRole("button", { name: "Open data folder" }).click();
  await page.getByRole("button", { name: "Export all leads to CSV" }).click();
  await page.locator(".toast", { hasText: "Saved 3 leads to your Downloads folder" }).waitFor();
  assert.deepEqual(sent, [{ ids: [] }]);
  await page.locator(".toast").getByRole("button", { name: "Show file" }).click();
  await until(() => opened.length === 2);
  const file = fs.readdirSync(program.downloads).find((f) => f.endsWith(".csv"));
  assert.ok(file, "a CSV file in Downloads");
  assert.equal(opened[0].folder, "data");
  assert.equal(opened[1].folder, path.join(program.downloads, file));
  await page.locator(".data-note").scrollIntoViewIfNeeded();
  await shot(page, "settings-data");
  assert.equal(await page.locator(".data-note").textContent(),
    "Business data comes from Google Maps through SerpApi, or from © OpenStreetMap contributors (ODbL). Emails are read from each business's public website.");
  assert.deepEqual(page.problems, []);
  await page.close();
});
