// Page functions every view shares: building elements from data (always as
// text, never as markup), toasts, outside links, copying, the address, date
// and template helpers, and the changes that touch a lead wherever it shows.

const $ = (id) => document.getElementById(id);

// Makes an element. `attrs` keys: "class", "text", "title", "hidden", "on<event>",
// "data-*", and any property of the element (value, checked, type, ...).
// Children are nodes or strings; strings always become text nodes.
function h(tag, attrs, ...children) {
  const el = document.createElement(tag);
  if (attrs) {
    for (const [k, v] of Object.entries(attrs)) {
      if (v === undefined || v === null || v === false) continue;
      if (k === "class") el.className = v;
      else if (k === "text") el.textContent = v;
      else if (k.startsWith("on")) el.addEventListener(k.slice(2), v);
      else if (k.startsWith("data-") || k.startsWith("aria-") || k === "role") el.setAttribute(k, v);
      else el[k] = v;
    }
  }
  for (const c of children) {
    if (c === null || c === undefined || c === false) continue;
    el.append(typeof c === "string" || typeof c === "number" ? String(c) : c);
  }
  return el;
}

const SVG_NS = "http://www.w3.org/2000/svg";

// An icon drawn from the page's symbol sheet (index.html).
function icon(name, cls) {
  const svg = document.createElementNS(SVG_NS, "svg");
  svg.setAttribute("class", "icon" + (cls ? " " + cls : ""));
  svg.setAttribute("aria-hidden", "true");
  const use = document.createElementNS(SVG_NS, "use");
  use.setAttribute("href", "#i-" + name);
  svg.append(use);
  return svg;
}

function plural(n, one, many) {
  return n === 1 ? one : many;
}

// ---- toasts

const TOAST_LIFETIME = 4200;

function toast(message, opts = {}) {
  const box = h("div", { class: "toast" + (opts.error ? " toast-error" : ""), role: opts.error ? "alert" : "status" },
    h("span", { class: "toast-text", text: message }));
  const remove = () => box.remove();
  if (opts.action) {
    box.append(h("button", {
      class: "toast-action", type: "button", text: opts.action.label,
      onclick: () => { remove(); opts.action.run(); },
    }));
  }
  $("toasts").append(box);
  setTimeout(remove, opts.lifetime || TOAST_LIFETIME);
  return box;
}

function toastError(err) {
  toast(err && err.message ? err.message : String(err), { error: true });
}

// ---- outside links

// Hands an address to the program, which opens it in the user's browser.
// Only web addresses and bare host names go out; anything else (a stored
// "javascript:" or "file:" text) is refused here already.
function openExternal(address) {
  const url = externalAddress(address);
  if (!url) {
    toast("That link can't be opened.", { error: true });
    return;
  }
  api("/open", "POST", { url }).catch(toastError);
}

// The address to open for a stored web address, or "" when it is none.
function externalAddress(address) {
  const a = String(address || "").trim();
  if (/^https?:\/\//i.test(a)) return a;
  if (!a.includes(":") && a.includes(".") && !/[\s\\"]/.test(a)) return "https://" + a;
  return "";
}

// Opens a mailto: or tel: address that the page built itself.
function openBuilt(url) {
  api("/open", "POST", { url }).catch(toastError);
}

// The page never navigates away: every link click is either the page's own
// (handled where it is drawn) or goes to the user's browser.
document.addEventListener("click", (e) => {
  const a = e.target.closest && e.target.closest("a");
  if (!a) return;
  e.preventDefault();
  const href = a.getAttribute("href") || "";
  if (a.dataset.external !== undefined || href.startsWith("http")) openExternal(a.dataset.external || href);
});

// ---- clipboard

async function copy(text, label) {
  try {
    await navigator.clipboard.writeText(text);
  } catch {
    const area = h("textarea", { value: text, readOnly: true, class: "offscreen" });
    document.body.append(area);
    area.select();
    document.execCommand("copy");
    area.remove();
  }
  toast(label + " copied");
}

// ---- text helpers shared with the server's rules

// White space as the program counts it: ASCII blanks and line breaks and the
// Unicode spaces that copied names bring along.
const WS = "\\t-\\r \\u0085\\u00a0\\u1680\\u2000-\\u200a\\u2028\\u2029\\u202f\\u205f\\u3000";
const TRIM_RE = new RegExp("^[" + WS + "]+|[" + WS + "]+$", "gu");
const WORD_RE = new RegExp("^[^" + WS + "]*", "u");
const trimSpace = (s) => String(s || "").replace(TRIM_RE, "");

function hostOf(address) {
  const a = String(address || "");
  try {
    const u = new URL(a.includes("://") ? a : "https://" + a);
    if (!u.hostname) return a;
    return u.hostname.replace(/^www\./, "");
  } catch {
    return a;
  }
}

// The city part of a postal address: the last comma-separated part that is
// not a state code (with an optional ZIP), a ZIP or the country.
const NOT_CITY = [/^[A-Za-z]{2}[\t\n\f\r ]*\d{0,5}(-\d{4})?$/, /^\d{5}/, /^(usa|united states)$/iu];
function cityOf(address) {
  let city = "";
  for (const raw of String(address || "").split(",")) {
    const part = trimSpace(raw);
    if (part && !NOT_CITY.some((re) => re.test(part))) city = part;
  }
  return city;
}

// Formatters are made once: making one per call costs more than the
// formatting itself, and a table draws hundreds of dates.
const numberFormat = new Intl.NumberFormat();
const dayFormat = new Intl.DateTimeFormat(undefined, { month: "short", day: "numeric" });
const dayYearFormat = new Intl.DateTimeFormat(undefined, { month: "short", day: "numeric", year: "numeric" });
const num = (n) => numberFormat.format(Number(n) || 0);

function shortDate(time) {
  const d = new Date(time);
  if (!time || isNaN(d)) return "";
  const now = new Date();
  const day = (x) => new Date(x.getFullYear(), x.getMonth(), x.getDate()).getTime();
  const diff = Math.round((day(now) - day(d)) / 86400000);
  if (diff === 0) return "Today";
  if (diff === 1) return "Yesterday";
  return (d.getFullYear() === now.getFullYear() ? dayFormat : dayYearFormat).format(d);
}

// ---- settings

// Settings saves go out one at a time, in the order they were asked for: each
// answer is the whole public settings, so a late answer to an earlier save
// would otherwise write a stale template list back over a newer one.
let settingsQueue = Promise.resolve();

// Saves the given settings fields. The answer replaces the page's settings
// and the find view's key notice follows it; failures go to the caller.
function saveSettings(fields) {
  const run = () => api("/settings", "PUT", fields).then((settings) => {
    state.settings = settings || {};
    drawFindChoices();
    return state.settings;
  });
  const call = pending(settingsQueue.then(run, run));
  settingsQueue = call.catch(() => undefined);
  return call;
}

// ---- templates

function templates() {
  return Array.isArray(state.settings.templates) ? state.settings.templates : [];
}

function currentTemplate() {
  const list = templates();
  return list.find((t) => t.id === state.settings.lastTemplate) || list[0] || { id: "", name: "", subject: "", body: "" };
}

const BLANK_RE = /\[[^\[\]\n]{1,200}\]/gu;

// The distinct blanks of a template, in order of first appearance.
function templateBlanks(tpl) {
  const seen = new Set();
  for (const m of ((tpl.subject || "") + "\n" + (tpl.body || "")).matchAll(BLANK_RE)) seen.add(m[0]);
  return [...seen];
}

// The first two blanks in bold, long ones cut, then "and N more".
function blanksText(blanks) {
  const cut = (b) => {
    const cps = Array.from(b);
    return cps.length > 32 ? cps.slice(0, 30).join("").replace(new RegExp("[" + WS + "]+$", "u"), "") + "…]" : b;
  };
  const frag = document.createDocumentFragment();
  blanks.slice(0, 2).forEach((b, i) => {
    if (i > 0) frag.append(" and ");
    frag.append(h("b", { text: cut(b) }));
  });
  if (blanks.length > 2) frag.append(" and " + (blanks.length - 2) + " more");
  return frag;
}

// The contact's confidence as the program normalises it.
function confidenceOf(lead) {
  if (!trimSpace(lead.contactName)) return "";
  if (lead.contactConfidence === "high" || lead.contactConfidence === "low") return lead.contactConfidence;
  return lead.contactSource === "manual" || trimSpace(lead.contactTitle) ? "high" : "low";
}

// Lower case by the same generated table the program fills drafts with
// (lower_case.js), so a preview and an export agree on every character.
function lowerText(s) {
  return lowerCase(String(s || ""));
}

const PLACEHOLDER_RE = /\{(first_name|business|category|city)\}/g;

// The four placeholders filled for a lead in one left-to-right pass; the
// values go in literally and are not scanned again.
function fill(text, lead) {
  const values = {
    first_name: (confidenceOf(lead) === "high" && trimSpace(lead.contactName).match(WORD_RE)[0]) || "there",
    business: lead.name || "",
    category: lowerText(lead.category) || "business",
    city: cityOf(lead.address) || "your area",
  };
  return String(text || "").replace(PLACEHOLDER_RE, (_, key) => values[key]);
}

// ---- leads wherever they show

function statusVar(status) {
  const vars = {
    "New": "--s-new", "Contacted": "--s-contacted", "Replied": "--s-replied", "Demo booked": "--s-demo",
    "Trial": "--s-trial", "Customer": "--s-customer", "Not interested": "--s-not",
  };
  return "var(" + (vars[status] || "--s-new") + ")";
}

function setLeadBadge() {
  $("leadCount").textContent = num(state.leads.length);
}

async function reloadLeads() {
  const list = await api("/leads");
  state.leads = Array.isArray(list) ? list : [];
  leadsChanged();
  setLeadBadge();
  if (state.view === "leads") drawLeads();
}

// A lead from the server replaces the page's copies of it.
function replaceLead(lead) {
  const swap = (list) => {
    const i = list.findIndex((l) => l.id === lead.id);
    if (i >= 0) list[i] = lead;
  };
  swap(state.leads);
  swap(state.jobLeads);
  leadsChanged();
}

// The status selector drawn on rows: a pill in the status's colour. A row
// first gets a plain pill, which becomes the real selector when the pointer
// or the focus reaches it: a table of hundreds of native selectors takes
// several times as long to draw. One listener on the document handles every
// selector's change.
let statusProto = null;
function statusPill(lead) {
  const pill = h("button", { type: "button", class: "status-pill", "aria-label": "Status" });
  setStatusPill(pill, lead);
  return pill;
}

function statusSelect(lead) {
  if (!statusProto) {
    statusProto = h("select", { class: "status-pill", "aria-label": "Status" });
    for (const s of state.statuses) statusProto.append(h("option", { value: s, text: s }));
  }
  const sel = statusProto.cloneNode(true);
  setStatusPill(sel, lead);
  return sel;
}

// Points a pill or selector at a lead: its id, its status and the colour.
function setStatusPill(el, lead) {
  if (el.tagName === "SELECT") {
    if (![...el.options].some((o) => o.value === lead.status)) el.prepend(h("option", { value: lead.status, text: lead.status }));
  } else {
    el.textContent = lead.status;
  }
  el.value = lead.status;
  el.dataset.id = lead.id;
  el.style.setProperty("--status", statusVar(lead.status));
}

function upgradePill(e) {
  const pill = e.target.closest && e.target.closest("button.status-pill");
  if (!pill) return;
  const sel = statusSelect({ id: pill.dataset.id, status: pill.value });
  const focused = document.activeElement === pill;
  pill.replaceWith(sel);
  if (focused) sel.focus();
}
document.addEventListener("pointerover", upgradePill);
document.addEventListener("focusin", upgradePill);

document.addEventListener("change", (e) => {
  const sel = e.target;
  if (sel.matches && sel.matches("select.status-pill")) changeStatus(sel.dataset.id, sel.value, sel);
});

// Sends a new status. The selector shows the new colour at once; the page's
// data change only when the server agrees.
async function changeStatus(id, status, sel) {
  const old = (state.leads.find((l) => l.id === id) || state.jobLeads.find((l) => l.id === id) || {}).status;
  if (sel) sel.style.setProperty("--status", statusVar(status));
  try {
    const lead = await api("/leads/" + encodeURIComponent(id), "PATCH", { status });
    replaceLead(lead);
    for (const s of document.querySelectorAll(".status-pill")) {
      if (s.dataset.id === id) setStatusPill(s, lead);
    }
    for (const stripe of document.querySelectorAll("[data-stripe]")) {
      if (stripe.dataset.stripe === id) stripe.style.setProperty("--status", statusVar(lead.status));
    }
    if (state.view === "leads") drawLeads();
  } catch (err) {
    if (sel) {
      sel.value = old;
      sel.style.setProperty("--status", statusVar(old));
    }
    toastError(err);
  }
}
