// One lower-case rule on both sides: for every Unicode code point, the
// drawer's preview of "{category}" shows what the program's drafts export
// writes for the same lead. Each lead's category holds one plane of code
// points (surrogates aside); the page lowers it in Chromium, the program in
// the export, and the two texts are compared code point by code point.
"use strict";
const { test } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const { startProgram } = require("../lib/program");
const { openLeadList } = require("../lib/browser");
const { suite } = require("../lib/suite");
const seed = require("../lib/seed");

const shared = suite();

const PLANE = 0x10000;
const PLANES = 17;
const MESSAGE_COLUMN = 6;  // "Message" in the drafts file
// The body starts with a character the formula guard leaves alone, so the
// cell is the filled text exactly.
const PROBE = { id: "case-probe", name: "Case probe", subject: "Lower case", body: "<{category}>" };

function planeText(plane) {
  let out = "";
  for (let cp = plane * PLANE; cp < (plane + 1) * PLANE; cp++) {
    if (cp < 0xd800 || cp > 0xdfff) out += String.fromCodePoint(cp);
  }
  return out;
}

// Rows of a CSV text as the program writes it (quotes doubled inside quoted cells).
function csvRows(text) {
  const rows = [];
  let row = [];
  let cell = "";
  let quoted = false;
  for (let i = 0; i < text.length; i++) {
    const c = text[i];
    if (quoted) {
      if (c === '"' && text[i + 1] === '"') { cell += '"'; i++; }
      else if (c === '"') quoted = false;
      else cell += c;
    } else if (c === '"') quoted = true;
    else if (c === ",") { row.push(cell); cell = ""; }
    else if (c === "\n") { row.push(cell); rows.push(row); row = []; cell = ""; }
    else cell += c;
  }
  if (cell || row.length) { row.push(cell); rows.push(row); }
  return rows;
}

function hex(cp) {
  return "U+" + cp.toString(16).toUpperCase().padStart(4, "0");
}

// The first code point where the two sides differ, named by the code point
// of the category it came from.
function firstDifference(category, program, pageText) {
  const source = Array.from("<" + category + ">");
  const a = Array.from(program);
  const b = Array.from(pageText);
  for (let i = 0; i < Math.max(a.length, b.length); i++) {
    if (a[i] !== b[i]) {
      const show = (s) => (s === undefined ? "nothing" : hex(s.codePointAt(0)));
      return `${source[i] === undefined ? "past the end" : hex(source[i].codePointAt(0))}: program ${show(a[i])}, page ${show(b[i])}`;
    }
  }
  return null;
}

test("the page's preview and the drafts export lower every code point alike", async (t) => {
  const chunks = Array.from({ length: PLANES }, (_, plane) => ({
    name: "Chunk " + String(plane).padStart(2, "0"), category: planeText(plane),
  }));
  chunks.push({ name: "Kebap house", category: "\u0130STANBUL KEBAP" });
  const leads = chunks.map((c, i) => seed.lead(i + 1, { name: c.name, category: c.category }));
  const program = await startProgram({ seed: seed.dataFile(leads, { templates: [PROBE], lastTemplate: PROBE.id }) });
  t.after(() => program.stop());

  // Every code point reached the program and comes back to the page as it was.
  const served = await program.call("/leads");
  const servedLeads = Array.isArray(served.body) ? served.body : served.body.leads;
  for (const c of chunks) {
    assert.ok(servedLeads.find((l) => l.name === c.name).category === c.category, c.name + " kept its category");
  }

  const exported = await program.call("/export-drafts", "POST", { ids: leads.map((l) => l.id), templateId: PROBE.id, markContacted: false });
  assert.equal(exported.status, 200, JSON.stringify(exported.body));
  const rows = csvRows(fs.readFileSync(exported.body.path, "utf8").replace(/^\uFEFF/, ""));
  assert.equal(rows[0][MESSAGE_COLUMN], "Message");
  const programMessage = new Map(rows.slice(1).map((r) => [r[0], r[MESSAGE_COLUMN]]));

  const page = await openLeadList(await shared.browser.page(), program);
  let lowered = 0;
  for (const c of chunks) {
    await page.locator("#leadRows tr", { hasText: c.name }).locator(".cell-main.biz").click();
    await page.locator(".drawer-host.open .drawer").waitFor();
    const preview = await page.locator(".drawer .drawer-mail-body").textContent();
    await page.keyboard.press("Escape");
    await page.locator(".drawer-host.open").waitFor({ state: "detached" });

    const fromProgram = programMessage.get(c.name);
    assert.ok(fromProgram !== undefined, c.name + " has a draft");
    assert.equal(firstDifference(c.category, fromProgram, preview), null, c.name);
    const source = Array.from(c.category);
    Array.from(fromProgram).slice(1, -1).forEach((ch, i) => { if (ch !== source[i]) lowered++; });
  }
  assert.equal(programMessage.get("Kebap house"), "<istanbul kebap>");
  // Unicode 14 has 1,433 capitals with a simple lower case: the walk really lowered them.
  assert.ok(lowered >= 1400, lowered + " code points lowered");
  assert.deepEqual(page.problems, []);
  await page.close();
});
