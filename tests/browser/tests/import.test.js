// Import CSV with the files spreadsheet programs write outside the English
// defaults: Windows text (Excel's "CSV (Comma delimited)"), UTF-16 tab
// separated text, and the semicolon-separated files of countries whose
// decimal mark is a comma, the program's own export among them.
"use strict";
const { test } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const { startProgram } = require("../lib/program");
const { shot, openLeadList } = require("../lib/browser");
const { suite } = require("../lib/suite");
const seed = require("../lib/seed");

const shared = suite();

// The characters of Windows-1252 that are not at their own code point.
const WINDOWS_HIGH = { "€": 0x80, "‚": 0x82, "„": 0x84, "…": 0x85, "‘": 0x91, "’": 0x92, "“": 0x93, "”": 0x94, "–": 0x96, "—": 0x97, "Œ": 0x8c, "œ": 0x9c, "Š": 0x8a, "š": 0x9a };

function windows1252(text) {
  return Buffer.from([...text].map((ch) => {
    if (ch in WINDOWS_HIGH) return WINDOWS_HIGH[ch];
    const code = ch.codePointAt(0);
    if (code > 0xff || (code >= 0x80 && code < 0xa0)) throw new Error("not in Windows-1252: " + ch);
    return code;
  }));
}

// A CSV reader good enough for the program's own export.
function parseCSV(text) {
  const rows = [];
  let row = [], field = "", quoted = false;
  for (let i = 0; i < text.length; i++) {
    const c = text[i];
    if (quoted) {
      if (c === '"' && text[i + 1] === '"') { field += '"'; i++; } else if (c === '"') quoted = false; else field += c;
    } else if (c === '"' && field === "") quoted = true;
    else if (c === ",") { row.push(field); field = ""; } else if (c === "\n") { row.push(field); rows.push(row); row = []; field = ""; } else field += c;
  }
  if (field || row.length) { row.push(field); rows.push(row); }
  return rows;
}

// Saved again as a spreadsheet set to German saves it: semicolons, a cell in
// quotes when it holds one, CR LF, Windows text without a byte-order mark.
function resaveWithSemicolons(csv) {
  const cell = (s) => (/[;"\r\n]/.test(s) ? '"' + s.replace(/"/g, '""') + '"' : s);
  return parseCSV(csv.replace(/^\uFEFF/, "")).map((r) => r.map(cell).join(";") + "\r\n").join("");
}

const file = (name, buffer) => ({ name, mimeType: "text/csv", buffer });

// Picks the file in the page and gives the toast that the import ended with.
// The button stays disabled from the pick until the list has been reloaded.
async function pick(page, picked) {
  await page.locator("#importFile").setInputFiles(picked);
  await page.waitForFunction(() => !document.getElementById("importBtn").disabled);
  return page.locator("#toasts .toast").last().locator(".toast-text").textContent();
}
const leadNamed = async (program, name) => (await program.call("/leads")).body.find((l) => l.name === name);

test("Windows text is read as such and the toast says so; UTF-8 and UTF-16 are read as they are", async (t) => {
  const program = await startProgram({ seed: seed.dataFile([seed.lead(1)]) });
  t.after(() => program.stop());
  const page = await openLeadList(await shared.browser.page(), program);

  const excel = "Business Name,Contact Name,Notes\r\n" +
    "Café Müller,José Núñez,“Lieferung” ab 5 € – bitte anrufen\r\n" +
    "Bäckerei Œuvre,,\r\n";
  assert.equal(await pick(page, file("excel.csv", windows1252(excel))), "Imported 2 leads (read as Windows text)");
  const cafe = await leadNamed(program, "Café Müller");
  assert.ok(cafe, "the accented name arrives as written");
  assert.equal(cafe.contactName, "José Núñez");
  assert.equal(cafe.notes, "“Lieferung” ab 5 € – bitte anrufen");
  assert.ok(await leadNamed(program, "Bäckerei Œuvre"));
  await shot(page, "import-windows-text");

  // The same letters in UTF-8, with and without the byte-order mark, are no Windows text.
  const utf8 = "Business Name,Phone\nGroß Café,(512) 555-0161\n";
  assert.equal(await pick(page, file("utf8.csv", Buffer.from(utf8, "utf8"))), "Imported 1 leads");
  assert.ok(await leadNamed(program, "Groß Café"));
  const bom = "\uFEFFBusiness Name,Phone\nÉcole Zoë,(512) 555-0162\n";
  assert.equal(await pick(page, file("bom.csv", Buffer.from(bom, "utf8"))), "Imported 1 leads");
  assert.ok(await leadNamed(program, "École Zoë"));

  // Excel's "Unicode Text": UTF-16 with its mark, fields separated by tabs.
  const unicode = Buffer.concat([Buffer.from([0xff, 0xfe]), Buffer.from("Name\tPhone\r\nŁódź Pierogi\t(512) 555-0163\r\n", "utf16le")]);
  assert.equal(await pick(page, file("unicode.csv", unicode)), "Imported 1 leads");
  assert.ok(await leadNamed(program, "Łódź Pierogi"));

  assert.deepEqual(page.problems, []);

  // A workbook is no CSV, however it is decoded (the refusal's 400 is the
  // browser's only complaint).
  const workbook = Buffer.concat([Buffer.from([0x50, 0x4b, 0x03, 0x04, 0x14, 0x00, 0x06, 0x00, 0x08, 0x00, 0x00, 0x00, 0x21, 0x00, 0xa3, 0x9c]), Buffer.from("[Content_Types].xml\nName,Phone\nA,1\n")]);
  const xlsx = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";
  assert.equal(await pick(page, { name: "leads.xlsx", mimeType: xlsx, buffer: workbook }),
    "That file doesn't look like a CSV with a header row and at least one lead.");
  assert.equal(await page.locator("#toasts .toast").last().getAttribute("class"), "toast toast-error");
  assert.equal((await program.call("/leads")).body.length, 6);
  assert.deepEqual(page.problems, ["console: Failed to load resource: the server responded with a status of 400 (Bad Request)"]);
  await page.close();
});

test("The lead export saved again with semicolons in Windows text imports to the same leads", async (t) => {
  const leads = [
    seed.lead(1, { name: "Café Müller", emails: ["info@cafe-mueller.example", "jan@cafe-mueller.example", "buchung@cafe-mueller.example"], contactName: "Jan Groß", contactTitle: "Inhaber", contactSource: "manual", contactConfidence: "high", status: "Replied", notes: "Rückruf; ab 9 €", website: "https://www.cafe-mueller.example/" }),
    seed.lead(2, { name: "Bäckerei Schmidt", address: "Hauptstraße 5, 10115 Berlin", emails: [], category: "Bäckerei", status: "Customer" }),
    seed.lead(3, { name: "Elektro “Blitz” GmbH", phone: "+49 30 1234567", website: "blitz.example", emails: ["kontakt@blitz.example"] }),
  ];
  const origin = await startProgram({ seed: seed.dataFile(leads) });
  t.after(() => origin.stop());
  const exported = await origin.call("/export", "POST", {});
  assert.equal(exported.status, 200);
  const german = resaveWithSemicolons(fs.readFileSync(exported.body.path, "utf8"));
  assert.match(german, /^Business Name;Contact Name;Job Title;/);
  assert.match(german, /;"Rückruf; ab 9 €";/);

  const target = await startProgram({ seed: seed.dataFile([seed.lead(9, { name: "Already Here" })]) });
  t.after(() => target.stop());
  const page = await openLeadList(await shared.browser.page(), target);
  assert.equal(await pick(page, file("Leads Export.csv", windows1252(german))), "Imported 3 leads (read as Windows text)");
  assert.equal(await page.locator("#leadRows tr").count(), 4);
  for (const want of leads) {
    const got = await leadNamed(target, want.name);
    assert.ok(got, want.name);
    for (const field of ["phone", "website", "address", "category", "status", "notes", "contactName", "contactTitle", "contactConfidence"]) {
      assert.equal(got[field] || "", want[field] || "", want.name + ": " + field);
    }
    assert.deepEqual(got.emails, want.emails, want.name);
    assert.equal(got.source, "import");
  }

  // Into the list it came from, every business is known already.
  const home = await openLeadList(await shared.browser.page(), origin);
  assert.equal(await pick(home, file("Leads Export.csv", windows1252(german))),
    "Imported 0 leads, skipped 3 already in your list (read as Windows text)");
  assert.deepEqual(page.problems, []);
  assert.deepEqual(home.problems, []);
  await page.close();
  await home.close();
});
