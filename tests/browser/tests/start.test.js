// Start-up: the page needs its token, and says so in plain words when a call
// is refused.
"use strict";
const { test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const { startProgram } = require("../lib/program");
const { launch, shot, openApp } = require("../lib/browser");
const seed = require("../lib/seed");

let program, browser;
before(async () => {
  program = await startProgram({ seed: seed.dataFile([seed.lead(1)]) });
  browser = await launch();
});
after(async () => {
  await browser?.close();
  await program?.stop();
});

test("without the token the page cannot start and shows the refusal", async () => {
  const page = await browser.page();
  await page.goto(program.origin + "/");
  const box = page.locator(".whole");
  await box.waitFor();
  assert.equal(await box.locator("b").textContent(), "Pemberlox couldn't start");
  assert.equal(await box.locator("p").textContent(), "Request failed (403). Close it and open it again.");
  assert.equal(await page.locator(".side").count(), 0, "the whole page is replaced");
  await shot(page, "start-failed");
  await page.close();
});

test("with the token the page starts on the find view with its sidebar", async () => {
  const page = await browser.page();
  await openApp(page, program);
  assert.equal(await page.title(), "Pemberlox");
  assert.deepEqual(await page.locator(".nav-item").allTextContents(), ["Find leads", "Lead list1", "Searches", "Settings"]);
  assert.equal(await page.locator('.nav-item[aria-current="page"]').textContent(), "Find leads");
  assert.equal(await page.locator("#leadCount").textContent(), "1");
  assert.ok(await page.locator("#findInput").evaluate((el) => el === document.activeElement));
  // Run in the program's own window (not a browser fallback): no quit button.
  assert.equal(await page.locator("#quit").isVisible(), false);
  // Files come with a policy that allows only the page's own files and API:
  // the entry module and the modules it loads, which run only as JavaScript.
  for (const file of ["/app.js", "/js/shell.js"]) {
    const res = await page.request.get(program.origin + file);
    assert.equal(res.status(), 200, file);
    assert.equal(res.headers()["content-type"], "text/javascript; charset=utf-8", file);
    assert.match(res.headers()["content-security-policy"], /script-src 'self'/, file);
    assert.equal(res.headers()["referrer-policy"], "no-referrer", file);
  }
  // The fonts load from the program itself.
  assert.ok(await page.evaluate(async () => {
    await document.fonts.ready;
    return document.fonts.check("16px Bricolage") && document.fonts.check("14px Plex");
  }));
  // "/" from outside a field goes to the find view; typed into a field it is text.
  await page.locator('.nav-item[data-view="leads"]').click();
  await page.locator("#fText").type("a/b");
  assert.equal(await page.locator("#fText").inputValue(), "a/b");
  await page.locator("#view-leads h1").click();
  await page.keyboard.press("/");
  assert.equal(await page.locator("#view-find").isVisible(), true);
  assert.deepEqual(page.problems, []);
  await page.close();
});

test("narrower windows drop columns, then the picture, then the sidebar; reduced motion stops animations", async () => {
  const page = await browser.page();
  await openApp(page, program);
  await page.locator('.nav-item[data-view="leads"]').click();
  const visible = (sel) => page.locator(sel).first().isVisible();
  const cases = [
    // width, Location column, find picture, sidebar
    [1320, true, true, true],
    [1100, false, true, true],
    [1000, false, false, true],
    [700, false, false, false],
  ];
  for (const [width, location, picture, sidebar] of cases) {
    await page.setViewportSize({ width, height: 860 });
    await page.locator('.nav-item[data-view="leads"]').evaluate((b) => b.click());
    assert.equal(await visible("#view-leads th.c-loc"), location, "Location at " + width);
    assert.equal(await visible("#view-leads th.c-found"), location, "Found at " + width);
    assert.equal(await visible(".side"), sidebar, "sidebar at " + width);
    await page.locator('.nav-item[data-view="find"]').evaluate((b) => b.click());
    assert.equal(await visible(".find-art"), picture, "picture at " + width);
  }
  await shot(page, "find-narrow");
  await page.setViewportSize({ width: 1320, height: 860 });
  await page.emulateMedia({ reducedMotion: "reduce" });
  const spin = await page.locator(".spinner").evaluate((el) => getComputedStyle(el).animationDuration);
  assert.equal(spin, "0s");
  await page.close();
});

test("in a browser, Quit flushes, and a refused quit keeps the page and says so", async () => {
  const own = await startProgram({ seed: seed.dataFile([seed.lead(1)]) });
  const page = await browser.page();
  try {
    // The page as the browser fallback sees it: the program's window could not be made.
    await page.route("**/api/bootstrap", async (route) => {
      const res = await route.fetch();
      await route.fulfill({ response: res, json: { ...(await res.json()), desktop: false } });
    });
    const refuse = (route) => route.fulfill({ status: 500, contentType: "application/json", body: "{\"error\":\"Something went wrong. Try again.\"}" });
    await page.route("**/api/quit", refuse);
    await openApp(page, own);
    await page.locator("#quit").click();
    await page.locator(".toast-error", { hasText: "Couldn't quit Pemberlox: Something went wrong. Try again." }).waitFor();
    assert.equal(await page.locator(".whole").count(), 0, "the page stays");
    assert.equal(await page.locator(".side").isVisible(), true);

    await page.unroute("**/api/quit", refuse);
    const ended = new Promise((resolve) => own.child.once("exit", resolve));
    await page.locator("#quit").click();
    const box = page.locator(".whole");
    await box.waitFor();
    assert.equal(await box.locator("b").textContent(), "Pemberlox is closed");
    assert.equal(await box.locator("p").textContent(), "You can close this tab.");
    assert.equal(await ended, 0, "the program ends after the quit");
    assert.deepEqual(page.problems.filter((p) => !p.includes("500")), []);
  } finally {
    await page.close();
    await own.stop();
  }
});
