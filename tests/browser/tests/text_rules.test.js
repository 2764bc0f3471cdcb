// The page's own copies of the program's text rules (filling a template, the
// city of an address, host names, template blanks) on the cases where a
// careless version differs from the program's.
"use strict";
const { test, before } = require("node:test");
const assert = require("node:assert/strict");
const path = require("node:path");
const { pathToFileURL } = require("node:url");
const { ROOT } = require("../lib/program");

// The rules are the page's own module (with the lower-case table it imports),
// which touches no page, so Node runs it as it is.
let rules;
before(async () => {
  rules = await import(pathToFileURL(path.join(ROOT, "src/ui/js/text.js")).href);
});

test("fill: one pass, literal values, the program's greeting and fallbacks", () => {
  const body = "Hi {first_name}, {business} ({category}) in {city}. {First_Name} {name}";
  const cases = [
    [{ name: "{city} $& Co", address: "1 Main St, Austin, TX 78701" }, "Hi there, {city} $& Co (business) in Austin. {First_Name} {name}"],
    [{ name: "Kona", contactName: " \u00a0Maria  Lopez ", contactConfidence: "high", category: "Plumber" }, "Hi Maria, Kona (plumber) in your area. {First_Name} {name}"],
    [{ name: "Kona", contactName: "Maria Lopez", contactConfidence: "low" }, "Hi there, Kona (business) in your area. {First_Name} {name}"],
    // A stored confidence missing: typed by the user or with a title counts as sure.
    [{ name: "Kona", contactName: "Dr. Maria Lopez", contactSource: "manual" }, "Hi Dr., Kona (business) in your area. {First_Name} {name}"],
    [{ name: "Kona", contactName: "Maria Lopez", contactSource: "https://kona.example/about" }, "Hi there, Kona (business) in your area. {First_Name} {name}"],
    [{ name: "Kona", category: "ÉCOLE Ärzte" }, "Hi there, Kona (école ärzte) in your area. {First_Name} {name}"],
  ];
  for (const [lead, want] of cases) assert.equal(rules.fill(body, lead), want, JSON.stringify(lead));
  assert.equal(rules.fill("{business}{business}", { name: "{business}" }), "{business}{business}");
});

test("cityOf and hostOf", () => {
  const cities = [
    ["123 Main St, Austin, TX 78701, USA", "Austin"],
    ["Austin, tx", "Austin"],
    ["12345 Ranch Rd, TX", ""],
    ["123 Main St", "123 Main St"],
    ["9 Elm St, Reno, NV 89501-1234, United States", "Reno"],
    ["Kailua, HI\u00a096734", "HI\u00a096734"],  // a no-break space is not the pattern's \s
  ];
  for (const [address, want] of cities) assert.equal(rules.cityOf(address), want, address);
  const hosts = [
    ["https://www.joesplumbing.com/contact", "joesplumbing.com"],
    ["www.kona.example", "kona.example"],
    ["http://[::1", "http://[::1"],
  ];
  for (const [address, want] of hosts) assert.equal(rules.hostOf(address), want, address);
});

test("template blanks: distinct, in order, at most 200 code points, no line breaks", () => {
  const long = "[" + "\u{1F600}".repeat(200) + "]";  // 200 code points, 400 UTF-16 units
  const tpl = { subject: "[Your name] for {business}", body: "[Phone]\n[Your name]\n[not\nclosed]\n" + long + " [" + "x".repeat(201) + "] []" };
  assert.deepEqual(Array.from(rules.templateBlanks(tpl)), ["[Your name]", "[Phone]", long]);
  // The subject's last blank and the body's first do not join across the line break.
  assert.deepEqual(Array.from(rules.templateBlanks({ subject: "[a", body: "b]" })), []);
});
