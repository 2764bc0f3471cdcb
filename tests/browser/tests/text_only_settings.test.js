// Template names, subjects and bodies and search queries are shown as text in
// the searches and settings views: markup in them stays letters on the screen
// and no script runs, also while the template is edited and saved.
"use strict";
const { test } = require("node:test");
const assert = require("node:assert/strict");
const { startProgram } = require("../lib/program");
const { shot, openApp } = require("../lib/browser");
const { suite } = require("../lib/suite");
const seed = require("../lib/seed");

const MARKUP = "<img src=x onerror=\"window.__ran=(window.__ran||0)+1\">";

const shared = suite({ fakes: true });

test("markup in templates and search queries stays text in the searches and settings views", async (t) => {
  const program = await startProgram({
    seed: seed.dataFile([seed.lead(1)], {
      serpApiKey: "key-" + MARKUP,
      templates: [
        { id: "x1", name: MARKUP, subject: MARKUP + " [" + MARKUP + "]", body: MARKUP + "\n[<b>Your name</b>]" },
        { id: "x2", name: "Plain", subject: "Hi", body: "Hello" },
      ],
      lastTemplate: "x1",
    }, [seed.searchRecord(MARKUP + " in Austin", "google"), seed.searchRecord("dentists " + MARKUP, "osm", { exhausted: true })]),
    env: shared.fakes.env,
  });
  t.after(() => program.stop());
  const page = await shared.browser.page();
  let dialogs = 0;
  page.on("dialog", (d) => { dialogs++; d.dismiss(); });
  await openApp(page, program);

  await page.locator('.nav-item[data-view="searches"]').click();
  await page.locator("#searchRows tr").nth(1).waitFor();
  assert.deepEqual((await page.locator("#searchRows td.c-query").allTextContents()).sort(), [MARKUP + " in Austin", "dentists " + MARKUP].sort());

  await page.locator('.nav-item[data-view="settings"]').click();
  assert.deepEqual(await page.locator("#tplList option").allTextContents(), [MARKUP, "Plain"]);
  assert.equal(await page.locator("#tplName").inputValue(), MARKUP);
  assert.equal(await page.locator("#tplWarn b").first().textContent(), ("[" + MARKUP).slice(0, 30).trimEnd() + "…]");
  assert.equal(await page.locator("#tplWarn b").nth(1).textContent(), "[<b>Your name</b>]");
  await page.locator("#tplBody").press("End");
  await page.locator("#tplBody").pressSequentially(" " + MARKUP);
  await page.locator("#tplSave").click();
  await page.waitForFunction(() => document.getElementById("tplMsg").textContent === "Template saved");
  // Deleting it names it in the message line.
  await page.locator("#tplDelete").click();
  await page.locator("#tplDelete").click();
  await page.waitForFunction(() => document.getElementById("tplMsg").textContent.startsWith("Deleted"));
  assert.equal(await page.locator("#tplMsg").textContent(), "Deleted \"" + MARKUP + "\"");
  await shot(page, "text-only-settings");

  assert.equal(await page.evaluate(() => document.querySelectorAll("img, iframe, object, embed").length), 0);
  assert.equal(await page.evaluate(() => window.__ran), undefined);
  assert.equal(await page.evaluate(() => document.querySelectorAll("#view-settings b b, #tplWarn b *").length), 0);
  assert.equal(dialogs, 0);
  assert.deepEqual(page.problems, []);
  await page.close();
});
