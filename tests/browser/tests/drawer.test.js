// The lead drawer against the real program: what it shows for a full and an
// empty lead, the addresses it opens, the contact form, the template choice,
// status, and removal for good.
"use strict";
const { test } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const { startProgram } = require("../lib/program");
const { serpPlace, serpPage } = require("../lib/fakes");
const { shot, openApp, openLeadList } = require("../lib/browser");
const { recordOpened } = require("../lib/opened");
const { suite } = require("../lib/suite");
const { until } = require("../lib/wait");
const seed = require("../lib/seed");

const shared = suite({ fakes: true });

const PLAIN = { id: "plain", name: "Plain follow-up", subject: "Following up, {business}", body: "Hello {first_name},\nJust checking in.\nBye" };

function storedLeads(program) {
  return JSON.parse(fs.readFileSync(path.join(program.dataDir, "leads.json"), "utf8")).leads;
}

const openLeads = async (program) => openLeadList(await shared.browser.page(), program);

async function openRow(page, name) {
  await page.locator("#leadRows tr", { hasText: name }).locator(".cell-main.biz").click();
  await page.locator(".drawer-host.open .drawer").waitFor();
}

const drawer = (page) => page.locator(".drawer");
const lines = (loc) => loc.evaluateAll((els) => els.map((e) => e.innerText.trim()));

test("a lead with everything: head, contact, reach, e-mail preview, where it came from, and what it opens", async (t) => {
  const full = seed.lead(1, {
    name: "Acme Plumbing", category: "Plumber", rating: 4.66, reviews: 1280, phone: "(512) 555-0123 ext. 4",
    website: "https://www.acme-plumbing.example/", emails: ["dana@acme-plumbing.example", "office@acme-plumbing.example"],
    address: "12 Main St, Austin, TX 78701", mapsUrl: "https://www.openstreetmap.org/node/42",
    socials: { facebook: "https://facebook.com/acme", linkedin: "https://linkedin.com/company/acme", nextdoor: "https://nextdoor.com/acme" },
    contactName: "Dana Reyes", contactTitle: "", contactSource: "https://www.acme-plumbing.example/about-us/",
    contactConfidence: "low", source: "osm", query: "plumbers in Austin",
  });
  const program = await startProgram({ seed: seed.dataFile([full, seed.lead(2)], { templates: [seed.dataFile([]).settings.templates[0], PLAIN] }) });
  t.after(() => program.stop());
  const page = await openLeads(program);
  const opened = await recordOpened(page);
  await openRow(page, "Acme Plumbing");
  const d = drawer(page);

  assert.ok(await page.evaluate(() => document.querySelector(".drawer").contains(document.activeElement)), "the focus moves into the drawer");
  assert.equal(Math.round((await d.boundingBox()).width), 480);
  assert.equal(await d.locator(".drawer-title").textContent(), "Acme Plumbing");
  assert.equal(await d.locator(".drawer-meta").textContent(), "Plumber · ★ 4.7 (1,280)");
  assert.deepEqual(await d.locator(".drawer-pill[aria-pressed=true]").allTextContents(), ["New"]);
  assert.equal(await d.locator(".drawer-pill").count(), 7);

  // A found contact of low confidence: greeted "there" and flagged.
  assert.equal(await d.locator(".drawer-name").textContent(), "Dana Reyes");
  const person = await d.locator(".drawer-person").innerText();
  assert.equal(person, "Dana Reyes\nJob title not listed on their website\nFound on acme-plumbing.example/about-us");
  assert.equal(await d.locator(".drawer-unsure").innerText(),
    "Not sure this is the right person, so emails say \"Hi there\". Use Edit to confirm or correct it.");
  assert.equal(await d.locator(".drawer-mail-body").textContent(), "Hi there,\n\nThanks,\n[Your name]");
  assert.equal(await d.locator(".drawer-subject").textContent(), "Quick question for Acme Plumbing");
  assert.equal(await d.locator(".drawer-email .warn").innerText(), "This template still has blanks to fill in, like [Your name]. Edit template");

  assert.deepEqual(await lines(d.locator(".drawer-reach .drawer-value")), [
    "(512) 555-0123 ext. 4", "dana@acme-plumbing.example", "office@acme-plumbing.example", "acme-plumbing.example", "12 Main St, Austin, TX 78701",
  ]);
  assert.deepEqual(await d.locator(".drawer-socials .chip").allTextContents(), ["Facebook", "LinkedIn", "nextdoor"]);
  assert.deepEqual(await lines(d.locator(".drawer-origin dd")).then((v) => v.slice(0, 2)),
    ["plumbers in Austin", "OpenStreetMap (© OpenStreetMap contributors)"]);
  assert.match(await d.locator(".drawer-origin dd").nth(2).textContent(), /2025/);
  assert.doesNotMatch(await d.innerText(), /\bnull\b|\bundefined\b/);
  await shot(page, "drawer-full");

  // Everything it opens goes through the program.
  const reach = d.locator(".drawer-reach");
  await reach.getByRole("button", { name: "Call" }).click();
  await d.getByRole("button", { name: "View page" }).click();
  await reach.getByRole("button", { name: "Open" }).click();
  await reach.getByRole("button", { name: "Map" }).click();
  await reach.getByRole("button", { name: "LinkedIn" }).click();
  await d.getByRole("button", { name: "Open in Gmail" }).click();
  await until(() => opened.length === 6);
  assert.deepEqual(opened.slice(0, 5), [
    { url: "tel:51255501234" }, { url: "https://www.acme-plumbing.example/about-us/" }, { url: "https://www.acme-plumbing.example/" },
    { url: "https://www.openstreetmap.org/node/42" }, { url: "https://linkedin.com/company/acme" },
  ]);
  const gmail = new URL(opened[5].url);
  assert.equal(gmail.origin + gmail.pathname, "https://mail.google.com/mail/");
  assert.deepEqual([...gmail.searchParams], [
    ["view", "cm"], ["fs", "1"], ["to", "dana@acme-plumbing.example"], ["su", "Quick question for Acme Plumbing"],
    ["body", "Hi there,\n\nThanks,\n[Your name]"],
  ]);
  assert.match(opened[5].url, /su=Quick\+question\+for\+Acme\+Plumbing&body=Hi\+there%2C%0A%0AThanks%2C%0A%5BYour\+name%5D$/);

  // Copying: the name, the phone and the whole e-mail, each with its label.
  await shared.browser.context.grantPermissions(["clipboard-read", "clipboard-write"], { origin: program.origin });
  const clipboard = () => page.evaluate(() => navigator.clipboard.readText());
  await d.locator(".drawer-block").getByRole("button", { name: "Copy" }).click();
  await page.locator(".toast", { hasText: "Name copied" }).waitFor();
  assert.equal(await clipboard(), "Dana Reyes");
  await reach.getByRole("button", { name: "Copy" }).first().click();
  await page.locator(".toast", { hasText: "Phone number copied" }).waitFor();
  assert.equal(await clipboard(), "(512) 555-0123 ext. 4");
  await d.getByRole("button", { name: "Copy email" }).click();
  await page.locator(".toast", { hasText: "Email copied" }).waitFor();
  assert.equal(await clipboard(), "Subject: Quick question for Acme Plumbing\n\nHi there,\n\nThanks,\n[Your name]");

  // Choosing a template redraws at once and is remembered by the program.
  const saved = page.waitForResponse((r) => r.url().endsWith("/api/settings") && r.request().method() === "PUT");
  await d.locator(".drawer-tpl").selectOption("plain");
  assert.equal(await d.locator(".drawer-subject").textContent(), "Following up, Acme Plumbing");
  assert.equal(await d.locator(".drawer-mail-body").textContent(), "Hello there,\nJust checking in.\nBye");
  assert.equal(await d.locator(".drawer-email .warn").count(), 0);
  assert.equal(JSON.parse((await saved).request().postData()).lastTemplate, "plain");
  assert.equal((await program.call("/bootstrap")).body.settings.lastTemplate, "plain");

  // Edit and Save with the same name confirms the contact.
  await d.getByRole("button", { name: "Edit", exact: true }).click();
  assert.equal(await d.getByLabel("Name").inputValue(), "Dana Reyes");
  assert.equal(await d.getByLabel("Job title").inputValue(), "");
  await shot(page, "drawer-contact-form");
  await d.getByRole("button", { name: "Save" }).click();
  await page.locator(".toast", { hasText: "Contact person saved" }).waitFor();
  assert.equal(await d.locator(".drawer-unsure").count(), 0);
  assert.equal(await d.locator(".drawer-person").innerText(), "Dana Reyes\nJob title not listed on their website\nAdded by you");
  assert.equal(await d.getByRole("button", { name: "View page" }).count(), 0);
  assert.equal(await d.locator(".drawer-mail-body").textContent(), "Hello Dana,\nJust checking in.\nBye");
  const stored = storedLeads(program).find((l) => l.id === full.id);
  assert.equal(stored.contactSource, "manual");
  assert.equal(stored.contactConfidence, "high");

  // A status pill changes the status on the server, in the drawer and the list.
  await d.locator(".drawer-pill", { hasText: "Replied" }).click();
  await page.waitForFunction(() => document.querySelector(".drawer-pill[aria-pressed=true]").textContent === "Replied");
  assert.equal(storedLeads(program).find((l) => l.id === full.id).status, "Replied");
  assert.equal(await page.locator("#leadRows tr", { hasText: "Acme Plumbing" }).locator(".status-pill").evaluate((e) => e.value || e.textContent), "Replied");

  // Escape closes it; the close button and the backdrop do too.
  await page.keyboard.press("Escape");
  await page.locator(".drawer-host.open").waitFor({ state: "detached" });
  await d.waitFor({ state: "hidden" });
  await openRow(page, "Business 2");
  assert.equal(await d.locator(".drawer-title").textContent(), "Business 2");
  await d.getByRole("button", { name: "Close" }).click();
  await d.waitFor({ state: "hidden" });
  await openRow(page, "Acme Plumbing");
  await page.mouse.click(300, 400);
  await d.waitFor({ state: "hidden" });

  // "Edit template" closes the drawer and opens the editor on the template shown.
  await openRow(page, "Acme Plumbing");
  await d.getByRole("button", { name: "Edit template" }).click();
  await d.waitFor({ state: "hidden" });
  await page.locator("#view-settings").waitFor();
  await page.waitForFunction(() => document.activeElement && document.activeElement.id === "tplBody");
  assert.equal(await page.locator("#tplList").inputValue(), "plain");
  assert.equal(await page.locator("#tplName").inputValue(), "Plain follow-up");
  assert.deepEqual(page.problems, []);
  await page.close();
});


test("what the drawer says when the program knows little or has not looked yet", async (t) => {
  const bare = seed.lead(1, {
    name: "Bare Shop", category: "", rating: 0, reviews: 0, phone: "", website: "", emails: [], address: "",
    source: "import", query: "",
  });
  const unvisited = seed.lead(2, { name: "Unvisited Shop", website: "unvisited.example", emails: [], enriched: false });
  const visited = seed.lead(3, { name: "Checked Shop", website: "https://visited.example", emails: [], enriched: true });
  const program = await startProgram({ seed: seed.dataFile([bare, unvisited, visited], { templates: [PLAIN] }) });
  t.after(() => program.stop());
  const page = await openLeads(program);
  const opened = await recordOpened(page);
  const d = drawer(page);

  await openRow(page, "Bare Shop");
  assert.equal(await d.locator(".drawer-meta").textContent(), "Business");
  assert.equal(await d.locator(".drawer-block").innerText(), "No contact person found. This business has no website to check.\nAdd");
  assert.deepEqual(await lines(d.locator(".drawer-reach .drawer-line")), ["No phone listed", "No email found", "No website", "No address"]);
  assert.equal(await d.locator(".drawer-socials").count(), 0);
  assert.deepEqual((await lines(d.locator(".drawer-origin dd"))).slice(0, 2), ["–", "Imported"]);
  assert.equal(await d.locator(".drawer-email .warn").count(), 0, "a template without blanks has no warning");
  assert.doesNotMatch(await d.innerText(), /\bnull\b|\bundefined\b/);
  await shot(page, "drawer-empty");
  await d.getByRole("button", { name: "Open in Gmail" }).click();
  await until(() => opened.length === 1);
  const gmail = new URL(opened[0].url);
  assert.deepEqual([...gmail.searchParams.keys()], ["view", "fs", "to", "su", "body"]);
  assert.equal(gmail.searchParams.get("to"), "");
  assert.match(opened[0].url, /\?view=cm&fs=1&to=&su=/);

  // Adding a contact by hand; Cancel first leaves it as it was.
  await d.getByRole("button", { name: "Add" }).click();
  await d.getByLabel("Name").fill("Someone");
  await d.getByRole("button", { name: "Cancel" }).click();
  assert.match(await d.locator(".drawer-block").innerText(), /^No contact person found/);
  await d.getByRole("button", { name: "Add" }).click();
  await d.getByLabel("Name").fill("  Lee Park ");
  await d.getByLabel("Job title").fill("Owner");
  await d.getByLabel("Job title").press("Enter");
  await page.locator(".toast", { hasText: "Contact person saved" }).waitFor();
  assert.equal(await d.locator(".drawer-person").innerText(), "Lee Park\nOwner\nAdded by you");
  assert.equal(await page.locator("#leadRows tr", { hasText: "Bare Shop" }).locator(".c-person").innerText(), "Lee Park\nOwner");

  await page.keyboard.press("Escape");
  await openRow(page, "Unvisited Shop");
  assert.equal(await d.locator(".drawer-block").innerText(), "Not checked yet\nAdd");
  assert.equal(await d.locator(".drawer-reach .drawer-line").nth(1).innerText(), "Not checked yet");
  // Opening another lead from the list replaces the content.
  await page.keyboard.press("Escape");
  await openRow(page, "Checked Shop");
  assert.equal(await d.locator(".drawer-block").innerText(), "No contact person found. Their website doesn't clearly say who runs it.\nAdd");
  assert.equal(await d.locator(".drawer-reach .drawer-line").nth(1).innerText(), "No email on their website");
  assert.deepEqual(page.problems, []);
  await page.close();
});

test("the drawer slides for 0.22 s, not at all with reduced motion, and stays behind the drafts dialog for Escape", async (t) => {
  const program = await startProgram({ seed: seed.dataFile([seed.lead(1)]) });
  t.after(() => program.stop());
  const page = await openLeads(program);
  const d = drawer(page);
  await openRow(page, "Business 1");
  await d.getByRole("button", { name: "Close" }).click();
  assert.equal(await d.evaluate((e) => getComputedStyle(e).transitionDuration), "0.22s");
  await page.emulateMedia({ reducedMotion: "reduce" });
  assert.equal(await d.evaluate((e) => getComputedStyle(e).transitionDuration), "0s");
  // The closing slide that began before stays visible for its 0.22 s; the
  // clicks below must start from a drawer that is gone.
  await d.waitFor({ state: "hidden" });

  // Clicks on the row's controls work the control only.
  await page.locator("#leadRows input.row-tick").first().check();
  await page.locator("#leadRows .status-pill").first().hover();
  await page.locator("#leadRows select.status-pill").first().click();
  await page.keyboard.press("Escape");
  assert.equal(await d.isVisible(), false);

  // A long body scrolls the drawer, not its head.
  await openRow(page, "Business 1");
  const body = d.locator(".drawer-body");
  assert.equal(await body.evaluate((e) => getComputedStyle(e).overflowY), "auto");
  assert.ok(await body.evaluate((e) => { e.scrollTop = 10000; return e.scrollTop; }) > 0);
  assert.ok((await d.locator(".drawer-title").boundingBox()).y < 60, "the head stays in view");

  // Escape closes the drafts dialog over it first.
  await page.evaluate(() => document.getElementById("draftsBtn").click());
  await page.locator("#draftsBack").waitFor();
  await page.keyboard.press("Escape");
  assert.equal(await page.locator("#draftsBack").isVisible(), false);
  assert.equal(await d.isVisible(), true);
  await page.keyboard.press("Escape");
  assert.equal(await d.isVisible(), false);
  await page.close();
});

test("removal asks first, then takes the lead out everywhere and no later search brings it back", async (t) => {
  const program = await startProgram({ seed: seed.dataFile([seed.lead(90)], { serpApiKey: "test-key-0000-1234" }), env: shared.fakes.env });
  t.after(() => program.stop());
  const serp = shared.fakes.serp.reset();
  serp.answer(serpPage([serpPlace(1), serpPlace(2)]));
  const page = await shared.browser.page();
  await openApp(page, program);
  const deletes = [];
  page.on("request", (r) => { if (r.method() === "DELETE") deletes.push(r.url()); });

  await page.locator("#findInput").fill("plumbers in Austin");
  await page.locator("#findBtn").click();
  await page.waitForFunction(() => document.querySelectorAll(".result-row").length === 2 && !document.getElementById("findBtn").disabled);
  // The row's status control is not a way into the drawer; the row is.
  await page.locator(".result-row", { hasText: "Place 1" }).locator(".status-pill").click();
  assert.equal(await drawer(page).isVisible(), false);
  await page.locator(".result-row", { hasText: "Place 1" }).locator(".result-name").click();
  const d = drawer(page);
  await d.waitFor();
  await page.waitForFunction(() => document.getElementById("leadCount").textContent === "3");

  await d.getByRole("button", { name: "Remove and never show again" }).click();
  assert.equal(await page.locator("#confirmBack .confirm-text").textContent(), "Remove Place 1? It won't come back in future searches.");
  await shot(page, "drawer-remove");
  await page.locator("#confirmBack").getByRole("button", { name: "Cancel" }).click();
  await d.getByRole("button", { name: "Remove and never show again" }).click();
  await page.keyboard.press("Escape");
  assert.equal(await page.locator("#confirmBack").isVisible(), false);
  assert.equal(await d.isVisible(), true, "Escape answers the question, not the drawer");
  await page.waitForTimeout(200);
  assert.deepEqual(deletes, []);

  await d.getByRole("button", { name: "Remove and never show again" }).click();
  await page.locator("#confirmBack").getByRole("button", { name: "Remove" }).click();
  await page.locator(".toast", { hasText: "Removed Place 1" }).waitFor();
  assert.equal(deletes.length, 1);
  await d.waitFor({ state: "hidden" });
  assert.deepEqual(await page.locator(".result-name").allTextContents(), ["Place 2"]);
  assert.equal(await page.locator("#leadCount").textContent(), "2");
  assert.equal((await program.call("/leads")).body.some((l) => l.name === "Place 1"), false);

  serp.reset().answer(serpPage([serpPlace(1), serpPlace(3)]));
  await page.locator("#findInput").fill("plumbing companies in Austin");
  await page.locator("#findBtn").click();
  await page.waitForFunction(() => !document.getElementById("findBtn").disabled && document.querySelectorAll(".result-row").length > 0);
  await page.waitForFunction(() => !document.getElementById("view-find").classList.contains("running"));
  assert.deepEqual(await page.locator(".result-name").allTextContents(), ["Place 3"]);
  assert.equal((await program.call("/leads")).body.some((l) => l.name === "Place 1"), false);
  assert.deepEqual(page.problems, []);
  await page.close();
});
