// What the page asks the program to open. The desktop is not asked: the
// page's POST /api/open calls are answered here as the program answers an
// accepted link, and their bodies kept for the test to read.
"use strict";

async function recordOpened(page) {
  const opened = [];
  await page.route("**/api/open", async (route) => {
    opened.push(JSON.parse(route.request().postData() || "{}"));
    await route.fulfill({ status: 200, contentType: "application/json", body: "{\"ok\":true}" });
  });
  return opened;
}

module.exports = { recordOpened };
