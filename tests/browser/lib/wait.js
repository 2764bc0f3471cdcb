// Waiting in the test process for something the test itself records (calls
// a route or a fake service saw), where the page's own waits cannot look.
"use strict";

async function until(check, ms = 5000) {
  const end = Date.now() + ms;
  while (!check()) {
    if (Date.now() > end) throw new Error("timed out waiting");
    await new Promise((r) => setTimeout(r, 20));
  }
}

module.exports = { until };
