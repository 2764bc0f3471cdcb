// How fast the page shows and filters a long lead list, in Debian's Chromium
// against the real program: page open to lead list drawn, and a keystroke in
// the text filter to the redrawn table, at 10,000 and 100,000 leads.
//   node bench/ui/lead_list_bench.js [lead counts...]   (after building build/pemberlox
//   and running npm ci in tests/browser)
"use strict";
const { startProgram } = require("../../tests/browser/lib/program");
const { launch } = require("../../tests/browser/lib/browser");
const seed = require("../../tests/browser/lib/seed");

const STATUSES = ["New", "Contacted", "Replied", "Demo booked", "Trial", "Customer", "Not interested"];
const ROUNDS = 3;
const WAIT = { timeout: 600000, polling: "raf" };
const TYPED = "business 12";

function leads(n) {
  const out = [];
  for (let i = 1; i <= n; i++) {
    out.push(seed.lead(i, {
      status: STATUSES[i % 7], emails: i % 3 ? ["owner" + i + "@example.com"] : [],
      contactName: i % 2 ? "Pat Lee " + i : "", contactTitle: i % 4 === 1 ? "Owner" : "",
      website: "https://business" + i + ".example.com", notes: i % 5 ? "" : "Called on Monday, call back in spring",
    }));
  }
  return out;
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

async function measure(browser, n) {
  const program = await startProgram({ seed: seed.dataFile(leads(n)) });
  try {
    const opens = [];
    const transfers = [];
    const keys = [];
    const rounds = n > 20000 ? 1 : ROUNDS;
    for (let round = 0; round < rounds; round++) {
      const page = await browser.page();
      const t0 = Date.now();
      await page.goto(program.address);
      await page.waitForFunction(() => !document.body.classList.contains("starting"), null, WAIT);
      await page.locator('.nav-item[data-view="leads"]').click();
      await page.waitForFunction(() => document.querySelector("#leadRows tr"), null, WAIT);
      opens.push(Date.now() - t0);
      // The program's share: from the request for the list to its last byte.
      transfers.push(Math.round(await page.evaluate(() => {
        const e = performance.getEntriesByType("resource").find((r) => r.name.endsWith("/api/leads"));
        return e ? e.responseEnd - e.requestStart : NaN;
      })));
      // One character at a time, as typed; each timed from the input event to
      // the table laid out again.
      keys.push(...await page.evaluate((typed) => {
        const input = document.getElementById("fText");
        const times = [];
        for (const ch of typed) {
          const t = performance.now();
          input.value += ch;
          input.dispatchEvent(new Event("input", { bubbles: true }));
          void document.body.offsetHeight;
          times.push(performance.now() - t);
        }
        for (let k = typed.length; k > 0; k--) {
          const t = performance.now();
          input.value = typed.slice(0, k - 1);
          input.dispatchEvent(new Event("input", { bubbles: true }));
          void document.body.offsetHeight;
          times.push(performance.now() - t);
        }
        return times;
      }, TYPED));
      if (page.problems.length) throw new Error(page.problems.join("\n"));
      await page.close();
    }
    console.log(`${n.toLocaleString("en")} leads: page open to lead list drawn ${median(opens)} ms (median of ${rounds}, ` +
      `max ${Math.max(...opens)}; of it GET /api/leads ${median(transfers)} ms); keystroke to redrawn table median ${median(keys).toFixed(1)} ms, ` +
      `max ${Math.max(...keys).toFixed(1)} ms over ${keys.length} keystrokes`);
  } finally {
    await program.stop();
  }
}

(async () => {
  const counts = process.argv.slice(2).map(Number).filter((x) => x > 0);
  const browser = await launch();
  try {
    for (const n of counts.length ? counts : [10000, 100000]) await measure(browser, n);
  } finally {
    await browser.close();
  }
})().catch((e) => {
  console.error(e);
  process.exit(1);
});
