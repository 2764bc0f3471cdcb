// Starts the real Pemberlox program for a test: headless, on a port of the
// system's choosing, with a data folder and home of its own, talking to the
// test's fake directories.
"use strict";
const { spawn } = require("node:child_process");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const readline = require("node:readline");

const ROOT = path.resolve(__dirname, "../../..");
const BINARY = process.env.PEMBERLOX_BINARY || path.join(ROOT, "build", "pemberlox");

// `seed`, when given, is written as the data file before the program starts.
async function startProgram({ seed, env = {} } = {}) {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), "pemberlox-browser-"));
  const dataDir = path.join(home, "data");
  fs.mkdirSync(dataDir, { recursive: true });
  if (seed) fs.writeFileSync(path.join(dataDir, "leads.json"), JSON.stringify(seed, null, 2));
  const child = spawn(BINARY, ["-no-window", "-port", "0", "-data", dataDir], {
    env: {
      PATH: process.env.PATH, HOME: home, XDG_CONFIG_HOME: path.join(home, ".config"),
      XDG_DATA_HOME: path.join(home, ".local/share"), ...env,
    },
    stdio: ["ignore", "pipe", "pipe"],
  });
  let stderr = "";
  child.stderr.on("data", (d) => { stderr += d; });
  const address = await new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error("no address within 60 s: " + stderr)), 60000);
    const lines = readline.createInterface({ input: child.stdout });
    lines.once("line", (line) => { clearTimeout(timer); resolve(line.trim()); });
    child.once("exit", (code) => { clearTimeout(timer); reject(new Error("program ended (" + code + "): " + stderr)); });
  });
  const url = new URL(address);
  return {
    address,
    origin: url.origin,
    token: url.searchParams.get("t"),
    child,
    home,
    dataDir,
    downloads: path.join(home, "Downloads"),
    // A call to the program's API, as the page makes it.
    async call(p, method = "GET", body) {
      const res = await fetch(url.origin + "/api" + p, {
        method, headers: { "X-Token": url.searchParams.get("t"), "Content-Type": "application/json" },
        body: body === undefined ? undefined : JSON.stringify(body),
      });
      const text = await res.text();
      return { status: res.status, body: text ? JSON.parse(text) : null };
    },
    async stop() {
      if (child.exitCode === null) {
        const ended = new Promise((r) => child.once("exit", r));
        child.kill("SIGTERM");
        await ended;
      }
      fs.rmSync(home, { recursive: true, force: true });
    },
  };
}

module.exports = { startProgram, ROOT };
