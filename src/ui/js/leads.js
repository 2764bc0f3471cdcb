// The lead list: the pipeline bar, filters and sort, the table (at most 600
// rows drawn), ticking, and the Import CSV and Export CSV actions.

import { state } from "./state.js";
import { api } from "./api.js";
import { $, h, icon } from "./dom.js";
import { trimSpace, cityOf } from "./text.js";
import { toast, toastError, num, shortDate, statusPill, setStatusPill, statusVar, onControl, reloadLeads, listCache } from "./page.js";
import { exportList } from "./downloads.js";
import { addView, showView } from "./views.js";
import { openDrawer } from "./drawer.js";

const ROW_CAP = 600;
const collator = new Intl.Collator();  // the user's locale
const SORTS = {
  new: (a, b) => b.found - a.found,
  old: (a, b) => a.found - b.found,
  name: (a, b) => collator.compare(a.lead.name || "", b.lead.name || ""),
  rating: (a, b) => b.rating - a.rating || b.reviews - a.reviews,
  updated: (a, b) => b.updated - a.updated,
};

// Per lead object (a reload or a change brings a new object): what the
// filters and sorts read, worked out once, and the drawn row.
const facts = new WeakMap();
const rows = new WeakMap();
let importing = false;

// The list in a sort order, from the page's cache of the list (page.js).
// Filtering the sorted list keeps its order, so a keystroke filters without
// sorting again.
function sortedFacts(sort) {
  const key = SORTS[sort] ? sort : "new";
  let list = listCache.sorted.get(key);
  if (!list) {
    list = state.leads.map(factsOf).sort(SORTS[key]);
    listCache.sorted.set(key, list);
  }
  return list;
}

function withEmailCount() {
  if (listCache.withEmail < 0) listCache.withEmail = state.leads.filter((l) => l.emails && l.emails.length).length;
  return listCache.withEmail;
}

function factsOf(lead) {
  let f = facts.get(lead);
  if (!f) {
    const emails = lead.emails || [];
    f = {
      lead,
      text: [lead.name, lead.category, lead.address, lead.phone, lead.website, lead.notes,
        lead.contactName, lead.contactTitle, ...emails].map((s) => s || "").join(" ").toLowerCase(),
      found: Date.parse(lead.foundAt) || 0,
      updated: Date.parse(lead.updatedAt) || 0,
      rating: lead.rating > 0 ? lead.rating : 0,
      reviews: lead.reviews || 0,
    };
    facts.set(lead, f);
  }
  return f;
}

export function setupLeads() {
  const f = state.filter;
  $("fText").addEventListener("input", () => { f.text = $("fText").value; drawLeads(); });
  $("fQuery").addEventListener("change", () => { f.query = $("fQuery").value; drawLeads(); });
  $("fEmail").addEventListener("change", () => { f.email = $("fEmail").checked; drawLeads(); });
  $("fPhone").addEventListener("change", () => { f.phone = $("fPhone").checked; drawLeads(); });
  $("fPerson").addEventListener("change", () => { f.person = $("fPerson").checked; drawLeads(); });
  $("fSort").addEventListener("change", () => { f.sort = $("fSort").value; drawLeads(); });
  $("selClear").addEventListener("click", () => { state.selected.clear(); drawLeads(); });
  $("tickAll").addEventListener("change", () => {
    const on = $("tickAll").checked;
    for (const l of filteredLeads()) on ? state.selected.add(l.id) : state.selected.delete(l.id);
    drawLeads();
  });
  $("leadRows").addEventListener("change", (e) => {
    const box = e.target.closest("input.row-tick");
    if (!box) return;
    box.checked ? state.selected.add(box.dataset.id) : state.selected.delete(box.dataset.id);
    box.closest("tr").classList.toggle("ticked", box.checked);
    drawLeadsHead(lastShown);
  });
  $("leadRows").addEventListener("click", (e) => {
    const tr = e.target.closest("tr.lead-row");
    if (tr && !onControl(e) && !e.target.closest(".c-tick")) openDrawer(tr.dataset.stripe);
  });
  $("exportBtn").addEventListener("click", exportLeads);
  $("importBtn").addEventListener("click", () => { if (!importing) $("importFile").click(); });
  $("importFile").addEventListener("change", importLeads);
}

// The leads that pass every filter that is set, sorted; equal leads keep the
// order of the list as received.
export function filteredLeads() {
  const f = state.filter;
  const text = f.text.toLowerCase();
  const kept = [];
  for (const entry of sortedFacts(f.sort)) {
    const lead = entry.lead;
    if (f.status && lead.status !== f.status) continue;
    if (f.query && lead.query !== f.query) continue;
    if (f.email && !(lead.emails && lead.emails.length)) continue;
    if (f.phone && !lead.phone) continue;
    if (f.person && !lead.contactName) continue;
    if (text && !entry.text.includes(text)) continue;
    kept.push(lead);
  }
  return kept;
}

let lastShown = [];

function drawLeads() {
  // Ticks of leads that are gone are dropped.
  if (state.selected.size) {
    const known = new Set(state.leads.map((l) => l.id));
    for (const l of state.jobLeads) known.add(l.id);
    for (const id of [...state.selected]) if (!known.has(id)) state.selected.delete(id);
  }
  const shown = filteredLeads();
  lastShown = shown;
  drawPipeline();
  drawQueryChoices();
  drawLeadsHead(shown);

  const all = state.leads.length;
  $("leadsEmpty").hidden = shown.length > 0;
  $("leadTableWrap").hidden = shown.length === 0;
  if (all === 0) {
    $("leadsEmpty").replaceChildren(h("b", { text: "No leads yet" }),
      h("p", { text: "Run a search and every new business lands here." }),
      h("button", { class: "btn btn-primary", type: "button", text: "Find leads", onclick: () => showView("find") }));
  } else if (shown.length === 0) {
    $("leadsEmpty").replaceChildren(h("b", { text: "No leads match these filters" }),
      h("p", { text: "Clear a filter to see more." }));
  }
  const drawn = [];
  for (let i = 0; i < shown.length && i < ROW_CAP; i++) drawn.push(leadRow(shown[i]));
  // Rows already in place stay: moving hundreds of rows costs a full layout.
  const body = $("leadRows");
  const current = body.children;
  if (current.length !== drawn.length || drawn.some((tr, i) => current[i] !== tr)) body.replaceChildren(...drawn);
}

// The header line, the selection count and the head tick box.
function drawLeadsHead(shown) {
  const all = state.leads.length;
  const withEmail = withEmailCount();
  let line = "";
  if (all > 0) {
    line = num(all) + " leads saved, " + num(withEmail) + " with an email address.";
    if (shown.length < all) line += " Showing " + num(shown.length) + ".";
  }
  $("leadsSummary").textContent = line;
  const n = state.selected.size;
  $("selInfo").hidden = n === 0;
  $("selCount").textContent = num(n);
  let ticked = 0;
  for (const l of shown) if (state.selected.has(l.id)) ticked++;
  const box = $("tickAll");
  box.checked = shown.length > 0 && ticked === shown.length;
  box.indeterminate = ticked > 0 && ticked < shown.length;
}

function drawPipeline() {
  const counts = new Map(state.statuses.map((s) => [s, 0]));
  for (const l of state.leads) if (counts.has(l.status)) counts.set(l.status, counts.get(l.status) + 1);
  const total = state.leads.length;
  const bar = [];
  for (const [s, n] of counts) {
    if (!n) continue;
    const seg = h("div", { class: "pipe-seg", title: s + ": " + num(n) });
    seg.style.flexGrow = n;
    seg.style.setProperty("--status", statusVar(s));
    bar.push(seg);
  }
  $("pipeBar").replaceChildren(...bar);
  const f = state.filter;
  const legend = [h("button", {
    class: "pipe-btn", type: "button", "aria-pressed": String(!f.status),
    onclick: () => { f.status = ""; drawLeads(); },
  }, "All", h("span", { class: "pipe-n", text: num(total) }))];
  for (const [s, n] of counts) {
    const dot = h("span", { class: "dot" });
    dot.style.setProperty("--status", statusVar(s));
    legend.push(h("button", {
      class: "pipe-btn", type: "button", "aria-pressed": String(f.status === s),
      onclick: () => { f.status = f.status === s ? "" : s; drawLeads(); },
    }, dot, s, h("span", { class: "pipe-n", text: num(n) })));
  }
  $("pipeLegend").replaceChildren(...legend);
}

function drawQueryChoices() {
  if (!listCache.queries) {
    listCache.queries = new Set();
    for (const l of state.leads) if (l.query) listCache.queries.add(l.query);
  }
  const seen = listCache.queries;
  const sel = $("fQuery");
  const key = [...seen].join("\n");
  if (sel.dataset.key !== key) {
    sel.dataset.key = key;
    sel.replaceChildren(h("option", { value: "", text: "All searches" }), ...[...seen].map((q) => h("option", { value: q, text: q })));
  }
  if (state.filter.query && !seen.has(state.filter.query)) {
    sel.append(h("option", { value: state.filter.query, text: state.filter.query }));
  }
  sel.value = state.filter.query;
}

// The skeleton every table row is cloned from: cloning one prepared row
// costs a fraction of building its dozens of elements one by one.
let rowProto = null;
function rowSkeleton() {
  if (!rowProto) {
    const reach = (name) => h("span", { class: "reach-icon" }, icon(name));
    rowProto = h("tr", { class: "lead-row" },
      h("td", { class: "c-tick" }, h("input", { type: "checkbox", class: "row-tick" })),
      h("td", { class: "c-biz" }, h("div", { class: "cell-main biz" }), h("div", { class: "cell-sub" })),
      h("td", { class: "c-person" }, h("div"), h("div")),
      h("td", { class: "c-reach" }, reach("phone"), reach("mail"), reach("globe")),
      h("td", { class: "c-loc" }),
      h("td", { class: "c-rating" }),
      h("td", { class: "c-status" }, statusPill({ id: "", status: "" })),
      h("td", { class: "c-found" }));
  }
  return rowProto.cloneNode(true);
}

function setReach(span, value, tip) {
  span.title = tip;
  if (value) span.classList.add("on");
}

// One table row, made once per lead object and kept for later draws.
function leadRow(lead) {
  let tr = rows.get(lead);
  if (!tr) {
    tr = rowSkeleton();
    const [tick, biz, person, reach, loc, rating, status, found] = tr.children;
    const emails = lead.emails || [];
    tr.dataset.stripe = lead.id;
    tick.firstChild.dataset.id = lead.id;
    tick.firstChild.setAttribute("aria-label", "Select " + lead.name);
    biz.firstChild.textContent = lead.name;
    biz.lastChild.textContent = lead.category || "";
    if (trimSpace(lead.contactName)) {
      person.firstChild.className = "cell-main";
      person.firstChild.textContent = lead.contactName;
      person.lastChild.className = "cell-sub";
      person.lastChild.textContent = lead.contactTitle || "Job title not listed";
    } else {
      person.firstChild.className = "cell-none";
      person.firstChild.textContent = lead.website && !lead.enriched ? "Not checked yet" : "Not found";
      person.lastChild.remove();
    }
    setReach(reach.children[0], lead.phone, lead.phone || "No phone");
    setReach(reach.children[1], emails.length, emails.length ? emails.join(", ") : "No email");
    setReach(reach.children[2], lead.website, lead.website || "No website");
    loc.textContent = cityOf(lead.address) || lead.address || "";
    rating.textContent = lead.rating > 0 ? lead.rating.toFixed(1) : "–";
    if (!(lead.rating > 0)) rating.classList.add("faint");
    setStatusPill(status.firstChild, lead);
    found.textContent = shortDate(lead.foundAt);
    rows.set(lead, tr);
  }
  const on = state.selected.has(lead.id);
  tr.firstChild.firstChild.checked = on;
  tr.classList.toggle("ticked", on);
  return tr;
}

function exportLeads() {
  return exportList(filteredLeads());
}

async function importLeads() {
  // The file's text: UTF-8 (with or without its byte-order mark) when its
  // bytes are that, UTF-16 when it opens with that mark, and otherwise the
  // Windows encoding that Excel's "CSV (Comma delimited)" and older tools write,
  // so accented names arrive as written instead of as replacement marks.
  const decode = (bytes) => {
    if (bytes[0] === 0xff && bytes[1] === 0xfe) return { text: new TextDecoder("utf-16le").decode(bytes) };
    if (bytes[0] === 0xfe && bytes[1] === 0xff) return { text: new TextDecoder("utf-16be").decode(bytes) };
    try {
      return { text: new TextDecoder("utf-8", { fatal: true }).decode(bytes) };
    } catch {
      return { text: new TextDecoder("windows-1252").decode(bytes), windows: true };
    }
  };
  const input = $("importFile");
  const file = input.files && input.files[0];
  input.value = "";  // the same file can be picked again
  if (!file || importing) return;
  importing = true;
  $("importBtn").disabled = true;
  try {
    const { text: csv, windows } = decode(new Uint8Array(await file.arrayBuffer()));
    const r = await api("/import", "POST", { csv });
    toast("Imported " + r.added + " leads" + (r.skipped ? ", skipped " + r.skipped + " already in your list" : "") +
      (windows ? " (read as Windows text)" : ""));
    await reloadLeads();
  } catch (err) {
    toastError(err);
  } finally {
    importing = false;
    $("importBtn").disabled = false;
  }
}

function enterLeads() {
  drawLeads();
  reloadLeads().catch(toastError);
}

addView("leads", { enter: enterLeads, draw: drawLeads });
