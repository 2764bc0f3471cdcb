// The page frame: start-up, the sidebar's navigation and quit button, the
// keys that work everywhere, and the whole-page messages.

import { state } from "./state.js";
import { api, flush } from "./api.js";
import { $, h } from "./dom.js";
import { toast, reloadLeads } from "./page.js";
import { showView } from "./views.js";
import { readMeter } from "./meter.js";
import { confirmOpen, cancelConfirm } from "./confirm.js";
import { setupFind } from "./find.js";
import { setupLeads } from "./leads.js";
import { setupDrafts, draftsOpen, closeDrafts } from "./drafts.js";
import { setupSettings } from "./settings.js";
import { closeDrawer } from "./drawer.js";

// Replaces the whole page by a centred message.
function wholePage(title, text) {
  document.body.replaceChildren(h("div", { class: "whole" },
    h("div", { class: "whole-box" }, h("b", { class: "whole-title", text: title }), h("p", { text }))));
  document.body.className = "";
}

async function quit() {
  await flush();
  try {
    await api("/quit", "POST");
  } catch (err) {
    // The program did not take the quit: it may still be running, so the
    // page stays usable rather than saying it is closed.
    toast("Couldn't quit Pemberlox: " + (err && err.message ? err.message : String(err)), { error: true });
    return;
  }
  wholePage("Pemberlox is closed", "You can close this tab.");
}

function setupShell() {
  for (const b of document.querySelectorAll(".nav-item")) b.addEventListener("click", () => showView(b.dataset.view));
  document.addEventListener("click", (e) => {
    const target = e.target.closest && e.target.closest("[data-goto]");
    if (target) showView(target.dataset.goto);
  });
  $("quit").addEventListener("click", quit);
  document.addEventListener("keydown", (e) => {
    if (e.key === "Escape") {
      if (draftsOpen()) closeDrafts();
      else if (confirmOpen()) cancelConfirm();
      else closeDrawer();
      return;
    }
    if (e.key !== "/" || e.ctrlKey || e.metaKey || e.altKey) return;
    const t = e.target;
    if (t && (t.isContentEditable || ["INPUT", "TEXTAREA", "SELECT"].includes(t.tagName))) return;
    e.preventDefault();
    showView("find");
  });
  setupFind();
  setupLeads();
  setupDrafts();
  setupSettings();
}

// Starts the page once every view has loaded (app.js).
export async function start() {
  setupShell();
  try {
    const boot = await api("/bootstrap");
    state.settings = boot.settings || {};
    state.statuses = Array.isArray(boot.statuses) ? boot.statuses : [];
    state.dataDir = boot.dataDir || "";
    state.desktop = boot.desktop !== false;
    $("quit").hidden = state.desktop;
    state.count = state.settings.defaultCount === 10 ? 10 : 20;
    state.source = state.settings.defaultSource || "google";
    await reloadLeads();
  } catch (err) {
    wholePage("Pemberlox couldn't start", err.message + ". Close it and open it again.");
    return;
  }
  readMeter(false);
  document.body.classList.remove("starting");
  showView("find");
}
