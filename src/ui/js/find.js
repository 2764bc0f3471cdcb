// The find view: the search bar, the source and count choices, a running
// search's progress (polled 600 ms after each answer) and its new leads.

import { state } from "./state.js";
import { api } from "./api.js";
import { $, h, icon } from "./dom.js";
import { trimSpace, cityOf, hostOf } from "./text.js";
import { toast, toastError, plural, num, statusPill, statusVar, onControl, reloadLeads, followSettings } from "./page.js";
import { readMeter } from "./meter.js";
import { addView } from "./views.js";
import { openDrawer, drawerDataChanged } from "./drawer.js";

const POLL_DELAY = 600;
const SOURCE_NAMES = { google: "Google Maps", osm: "OpenStreetMap" };
const SOURCE_NOTES = {
  google: "Finds the most businesses, including small ones with no storefront, usually with a phone, website and rating. Uses your free SerpApi searches (250 a month). Each search returns up to 20 businesses, and leftovers are saved for next time, so picking 10 doesn't waste searches.",
  osm: "Free with no account or monthly limit, but it knows far fewer businesses and many have no phone or website. Works best for storefronts like shops, restaurants and dentists in bigger cities.",
};

let pollTimer = null;
let searchRunning = false;  // a job is being polled
let searchStarting = 0;     // POST /api/search calls on their way

export function setupFind() {
  $("findForm").addEventListener("submit", (e) => {
    e.preventDefault();
    startSearch($("findInput").value);
  });
  $("moreBtn").addEventListener("click", () => startSearch(state.lastQuery));
  for (const b of document.querySelectorAll("#countSeg button")) {
    b.addEventListener("click", () => { state.count = Number(b.dataset.count); drawFindChoices(); });
  }
  for (const b of document.querySelectorAll("#sourceSeg button")) {
    b.addEventListener("click", () => { state.source = b.dataset.source; drawFindChoices(); });
  }
  for (const b of document.querySelectorAll("#examples button")) {
    b.addEventListener("click", () => { $("findInput").value = b.textContent; $("findInput").focus(); });
  }
}

// A search runs, or one is on its way to the program.
export function searchBusy() {
  return searchRunning || searchStarting > 0;
}

function needsKey() {
  return state.source === "google" && !state.settings.hasKey;
}

// The count and source choices, the button texts and the note or key notice.
function drawFindChoices() {
  for (const b of document.querySelectorAll("#countSeg button")) b.setAttribute("aria-pressed", Number(b.dataset.count) === state.count);
  for (const b of document.querySelectorAll("#sourceSeg button")) b.setAttribute("aria-pressed", b.dataset.source === state.source);
  $("findBtnText").textContent = "Find " + state.count + " leads";
  $("moreBtn").textContent = "Find " + state.count + " more";
  $("sourceNote").textContent = SOURCE_NOTES[state.source] || SOURCE_NOTES.google;
  $("sourceNote").hidden = needsKey();
  $("keyNotice").hidden = !needsKey();
}

// Starts a search on `source` (the chosen one unless a caller names another).
// While a search runs the program refuses a second one; it is sent anyway so
// the user reads why, and the view, its field and its choices stay on the
// running search until the program takes the new one.
export async function startSearch(text, source = state.source) {
  const query = trimSpace(text);
  if (!query) {
    $("findInput").focus();
    toast("Type what you're looking for first, like \"plumbers in Austin, TX\".");
    return;
  }
  if (!searchBusy()) {
    if (source === "google" && !state.settings.hasKey) {
      drawFindChoices();
      return;
    }
    state.lastQuery = query;
    $("findInput").value = query;
  }
  searchStarting++;
  drawFindBusy();
  let job;
  try {
    job = await api("/search", "POST", { query, source, count: state.count });
  } catch (err) {
    searchStarting--;
    drawFindBusy();
    toastError(err);
    return;
  }
  searchStarting--;
  state.lastQuery = query;
  $("findInput").value = query;
  if (source !== state.source) {
    state.source = source;
    drawFindChoices();
  }
  clearTimeout(pollTimer);
  state.job = job;
  state.jobLeads = [];
  searchRunning = true;
  drawFindBusy();
  drawFindResults();
  pollTimer = setTimeout(pollJob, POLL_DELAY);
}

async function pollJob() {
  pollTimer = null;
  const id = state.job.id;
  let answer;
  try {
    answer = await api("/jobs/" + encodeURIComponent(id));
  } catch (err) {
    if (state.job.id !== id) return;  // a newer search took over meanwhile
    stopRunning();
    drawFindResults();
    toastError(err);
    return;
  }
  if (state.job.id !== id) return;
  state.job = answer.job || state.job;
  if (!Array.isArray(state.job.foundIds)) state.job.foundIds = [];
  state.jobLeads = Array.isArray(answer.leads) ? answer.leads : [];
  drawerDataChanged();
  if (state.job.state === "running") {
    drawFindResults();
    pollTimer = setTimeout(pollJob, POLL_DELAY);
    return;
  }
  stopRunning();
  drawFindResults();
  reloadLeads().then(drawerDataChanged, toastError);
  // The program keeps SerpApi's count for a short while; a Google search has
  // just spent some, so only a fresh reading is right. A failed one leaves the
  // meter as it was.
  if (state.job.source === "osm") readMeter(false);
  else readMeter(true).catch(() => {});
}

function stopRunning() {
  searchRunning = false;
  drawFindBusy();
}

function drawFindBusy() {
  $("findBtn").disabled = searchBusy();
  $("moreBtn").disabled = searchBusy();
  $("view-find").classList.toggle("running", searchRunning);
}

// The progress line and bar width (percent) for a job report.
function progressOf(job) {
  const found = (job.foundIds || []).length;
  if (job.step === "checking" && job.checkTotal > 0) {
    return ["Checking websites for emails: " + job.checkDone + " of " + job.checkTotal, 60 + (38 * job.checkDone) / job.checkTotal];
  }
  if (job.step === "checking") return ["Checking websites for emails", 65];
  if (job.step === "searching" && found > 0) {
    return ["Found " + found + " new so far, skipped " + job.skipped + " already in your list",
      15 + Math.min(45, (45 * found) / (job.target || 1))];
  }
  const source = job.source === "osm" ? "OpenStreetMap" : "Google Maps";
  return ["Searching " + source + " for \"" + job.query + "\"", 12];
}

function drawFindResults() {
  const job = state.job;
  const running = searchRunning;
  $("progress").hidden = !running;
  if (job && running) {
    const [text, pct] = progressOf(job);
    $("progressText").textContent = text;
    $("progressFill").style.width = pct + "%";
  }
  const show = !!job && (state.jobLeads.length > 0 || (job.foundIds || []).length > 0 || !running);
  $("results").hidden = !show;
  $("view-find").classList.toggle("has-results", show);
  if (!show) return;

  const leads = state.jobLeads;
  const withEmail = leads.filter((l) => (l.emails || []).length > 0).length;
  const withPerson = leads.filter((l) => trimSpace(l.contactName)).length;
  const stat = (n, label, dim) => h("div", { class: "stat" + (dim ? " dim" : "") },
    h("div", { class: "stat-num", text: num(n) }), h("div", { class: "stat-label", text: label }));
  const stats = [
    stat(leads.length, plural(leads.length, "new lead", "new leads")),
    stat(withEmail, "with an email", running),
    stat(withPerson, "with a contact person", running),
    stat(job.skipped, "already in your list", true),
  ];
  if (job.source !== "osm") stats.push(stat(job.searchesUsed, plural(job.searchesUsed, "search", "searches") + " used", true));
  $("stats").replaceChildren(...stats);
  $("moreBtn").hidden = running || !job.moreAvailable;

  const msg = $("resultMsg");
  msg.className = "result-msg";
  let text = "";
  if (job.state === "error") {
    text = job.error || job.message || "";
    msg.classList.add("error");
  } else if (!running && job.message) {
    text = job.message;
  } else if (!running && leads.length === 0) {
    text = job.moreAvailable ? "Nothing new on these pages. Try Find more, or reword the search."
      : "No new businesses left for this search. Try a nearby town or different wording, like \"house cleaning\" instead of \"cleaning companies\".";
  } else if (!running && leads.length < job.target && !job.moreAvailable) {
    text = "That's every result for this search. Try a nearby town or different wording to find more.";
  }
  msg.textContent = text;
  msg.hidden = !text;
  $("resultRows").replaceChildren(...leads.map((lead) => resultRow(lead, running)));
}

function contactLine(iconName, value, fallback) {
  return h("div", { class: "reach-line" + (value ? " on" : "") }, icon(iconName), h("span", { text: value || fallback }));
}

// `running`: the job is still under way. Once it has stopped no visit is
// coming, so a lead it never visited shows what was found, not "Checking…".
function resultRow(lead, running) {
  const unvisited = running && !!lead.website && !lead.enriched;
  const meta = [lead.category || "Business", cityOf(lead.address)].filter(Boolean).join(" · ");
  const rating = lead.rating > 0
    ? h("span", { class: "rating" }, "★ " + lead.rating.toFixed(1) + (lead.reviews ? " · " + num(lead.reviews) + " reviews" : "")) : null;
  let person;
  if (trimSpace(lead.contactName)) {
    person = h("div", { class: "person" }, h("b", { text: lead.contactName }),
      lead.contactTitle ? ", " + lead.contactTitle : ", job title not listed");
  } else {
    person = h("div", { class: "person muted", text: unvisited ? "Looking for a contact person…" : "No contact person found" });
  }
  const email = (lead.emails || [])[0];
  const row = h("div", { class: "result-row", "data-stripe": lead.id },
    h("div", { class: "result-main" },
      h("div", { class: "result-name", text: lead.name }),
      h("div", { class: "result-meta" }, meta, rating ? " · " : "", rating),
      person),
    h("div", { class: "result-reach" },
      contactLine("phone", lead.phone, "No phone listed"),
      h("div", { class: "reach-line" + (email ? " on" : "") }, icon("mail"),
        h("span", { text: email || (unvisited ? "Checking website…" : "No email found") })),
      contactLine("globe", lead.website ? hostOf(lead.website) : "", "No website")),
    h("div", { class: "result-status" }, statusPill(lead)));
  row.style.setProperty("--status", statusVar(lead.status));
  row.addEventListener("click", (e) => { if (!onControl(e)) openDrawer(lead.id); });
  return row;
}

function enterFind() {
  drawFindChoices();
  setTimeout(() => $("findInput").focus(), 30);
}

addView("find", { enter: enterFind, draw: drawFindResults });
followSettings(drawFindChoices);
