// Debian's Chromium, headless, driven through playwright-core. Nothing is
// downloaded: the browser is the system's own.
"use strict";
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { chromium } = require("playwright-core");
const { ROOT } = require("./program");

const SHOTS = path.join(ROOT, "build", "browser-shots");
const CHROMIUM = process.env.PEMBERLOX_CHROMIUM || "/usr/bin/chromium";

async function launch() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "pemberlox-chromium-"));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: CHROMIUM,
    headless: true,
    viewport: { width: 1320, height: 860 },
    args: ["--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
      "--disable-background-networking", "--disable-component-update", "--disable-sync"],
  });
  return {
    context,
    // A fresh page that records script errors and CSP refusals.
    async page() {
      const page = await context.newPage();
      page.problems = [];
      page.on("pageerror", (e) => page.problems.push("page error: " + e.message));
      page.on("console", (m) => { if (m.type() === "error") page.problems.push("console: " + m.text()); });
      return page;
    },
    async close() {
      await context.close();
      fs.rmSync(profile, { recursive: true, force: true });
    },
  };
}

// Keeps a picture of the page for people to look at (not compared).
async function shot(page, name) {
  fs.mkdirSync(SHOTS, { recursive: true });
  await page.screenshot({ path: path.join(SHOTS, name + ".png") });
}

// Opens the program's page the way its window does and waits for start-up.
async function openApp(page, program) {
  await page.goto(program.address);
  await page.waitForFunction(() => !document.body.classList.contains("starting") || document.querySelector(".whole"));
}

// Opens the page and switches to the lead list once its rows are drawn.
async function openLeadList(page, program) {
  await openApp(page, program);
  await page.locator('.nav-item[data-view="leads"]').click();
  await page.locator("#leadRows tr").first().waitFor();
  return page;
}

module.exports = { launch, shot, openApp, openLeadList };
