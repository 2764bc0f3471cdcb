// What a test file shares between its tests: one browser and, when asked,
// one set of fake directories, made before the first test and closed after
// the last.
"use strict";
const { before, after } = require("node:test");
const { launch } = require("./browser");
const { startFakes } = require("./fakes");

function suite({ fakes = false } = {}) {
  const shared = { browser: null, fakes: null };
  before(async () => {
    shared.browser = await launch();
    if (fakes) shared.fakes = await startFakes();
  });
  after(async () => {
    await shared.browser?.close();
    await shared.fakes?.close();
  });
  return shared;
}

module.exports = { suite };
