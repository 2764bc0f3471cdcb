// Data files for the program to start with, written as it writes them.
"use strict";

const STARTER_BODY = "Hi {first_name},\n\nThanks,\n[Your name]";

function lead(i, extra = {}) {
  const day = String(1 + (i % 28)).padStart(2, "0");
  const stamp = "2025-03-" + day + "T10:" + String(i % 60).padStart(2, "0") + ":00Z";
  return {
    id: i.toString(16).padStart(16, "0"),
    name: "Business " + i, category: "Plumber", address: i + " Main St, Austin, TX 78701",
    phone: "(512) 555-" + String(1000 + (i % 9000)), website: "", emails: ["info" + i + "@example.com"],
    socials: {}, rating: 4.2, reviews: 12, mapsUrl: "", source: "google", query: "plumbers in Austin",
    foundAt: stamp, status: "New", notes: "", updatedAt: stamp, enriched: true, ...extra,
  };
}

// `searches`: search records, kept under their query keys.
function dataFile(leads, settings = {}, searches = []) {
  return {
    version: 1, leads, blocked: null, searches: Object.fromEntries(searches.map((r) => [r.key, r])),
    settings: {
      serpApiKey: "", defaultSource: "google", defaultCount: 20,
      templates: [{ id: "first-contact", name: "First contact", subject: "Quick question for {business}", body: STARTER_BODY }],
      ...settings,
    },
  };
}

// One search's record; its key is the program's query key (source, ":" and
// the lower-cased words).
function searchRecord(query, source, extra = {}) {
  const stamp = "2025-03-01T10:00:00Z";
  return {
    query, key: source + ":" + query.toLowerCase().trim().split(/\s+/).join(" "), source, exhausted: false,
    runs: 1, found: 0, skipped: 0, pagesUsed: 0, firstRun: stamp, lastRun: stamp, ...extra,
  };
}

module.exports = { lead, dataFile, searchRecord };
