// The page frame: start-up, the sidebar's navigation, search meter and quit
// button, the keys that work everywhere, and the whole-page messages.

const VIEWS = ["find", "leads", "searches", "settings"];
const METER_LOW = 15;  // percent left below which the meter turns red

function showView(view) {
  if (!VIEWS.includes(view)) return;
  state.view = view;
  for (const v of VIEWS) $("view-" + v).hidden = v !== view;
  for (const b of document.querySelectorAll(".nav-item")) b.setAttribute("aria-current", b.dataset.view === view ? "page" : "false");
  $("main").scrollTop = 0;
  if (view === "find") enterFind();
  else if (view === "leads") enterLeads();
  else if (view === "searches") enterSearches();
  else if (view === "settings") enterSettings();
}

// The sidebar's count of SerpApi searches left. `fresh` asks SerpApi now
// rather than the program's short cache; only then does a failure reach the
// caller.
async function readMeter(fresh) {
  const meter = $("meter");
  meter.hidden = !state.settings.hasKey;
  if (!state.settings.hasKey) return null;
  let usage;
  try {
    usage = await api("/usage" + (fresh ? "?fresh=1" : ""));
  } catch (err) {
    if (fresh) throw err;
    return null;
  }
  const left = Number(usage.left) || 0;
  const total = Number(usage.total) || 0;
  const pct = total > 0 ? Math.max(0, Math.min(100, (100 * left) / total)) : 0;
  $("meterLeft").textContent = num(left);
  $("meterFill").style.width = pct + "%";
  meter.classList.toggle("low", pct < METER_LOW);
  $("meterNote").textContent = total > 0 ? "left of " + num(total) + " this month" : "left this month";
  return usage;
}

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

async function start() {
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

start();
