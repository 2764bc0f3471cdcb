// Page functions every view shares: toasts, outside links, copying, number
// and date formats, saving the settings, the templates, and the changes that
// touch a lead wherever it shows.

import { state } from "./state.js";
import { api } from "./api.js";
import { $, h } from "./dom.js";
import { WS } from "./text.js";
import { serialQueue } from "./serial_queue.js";
import { drawView } from "./views.js";

export function plural(n, one, many) {
  return n === 1 ? one : many;
}

// ---- toasts

const TOAST_LIFETIME = 4200;

export function toast(message, opts = {}) {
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

export function toastError(err) {
  toast(err && err.message ? err.message : String(err), { error: true });
}

// ---- outside links

// Hands an address to the program, which opens it in the user's browser.
// Only web addresses and bare host names go out; anything else (a stored
// "javascript:" or "file:" text) is refused here already.
export function openExternal(address) {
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
export function openBuilt(url) {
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

export async function copy(text, label) {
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

// ---- numbers and dates

// Formatters are made once: making one per call costs more than the
// formatting itself, and a table draws hundreds of dates.
const numberFormat = new Intl.NumberFormat();
const dayFormat = new Intl.DateTimeFormat(undefined, { month: "short", day: "numeric" });
const dayYearFormat = new Intl.DateTimeFormat(undefined, { month: "short", day: "numeric", year: "numeric" });
export const num = (n) => numberFormat.format(Number(n) || 0);

export function shortDate(time) {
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
const settingsQueue = serialQueue();

// Drawn again after every settings answer: the find view's choices, whose key
// notice follows whether a key is saved. The find view adds its draw when it
// loads.
const settingsFollowers = [];
export function followSettings(draw) {
  settingsFollowers.push(draw);
}

// Saves the given settings fields. The answer replaces the page's settings
// and the find view's choices follow it; failures go to the caller.
export function saveSettings(fields) {
  return settingsQueue(() => api("/settings", "PUT", fields).then((settings) => {
    state.settings = settings || {};
    for (const draw of settingsFollowers) draw();
    return state.settings;
  }));
}

// ---- templates

export function templates() {
  return Array.isArray(state.settings.templates) ? state.settings.templates : [];
}

export function currentTemplate() {
  const list = templates();
  return list.find((t) => t.id === state.settings.lastTemplate) || list[0] || { id: "", name: "", subject: "", body: "" };
}

// The first two blanks in bold, long ones cut, then "and N more".
export function blanksText(blanks) {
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

// ---- leads wherever they show

export function statusVar(status) {
  const vars = {
    "New": "--s-new", "Contacted": "--s-contacted", "Replied": "--s-replied", "Demo booked": "--s-demo",
    "Trial": "--s-trial", "Customer": "--s-customer", "Not interested": "--s-not",
  };
  return "var(" + (vars[status] || "--s-new") + ")";
}

// Per version of the page's list of leads: the list in each sort order, the
// number of leads with an e-mail address and the searches they came from,
// which the lead list fills as it draws. Every change of the list empties it.
export const listCache = { sorted: new Map(), withEmail: -1, queries: null };

export function leadsChanged() {
  listCache.sorted = new Map();
  listCache.withEmail = -1;
  listCache.queries = null;
}

export function setLeadBadge() {
  $("leadCount").textContent = num(state.leads.length);
}

export async function reloadLeads() {
  const list = await api("/leads");
  state.leads = Array.isArray(list) ? list : [];
  leadsChanged();
  setLeadBadge();
  if (state.view === "leads") drawView("leads");
}

// A lead from the server replaces the page's copies of it.
export function replaceLead(lead) {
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
export function statusPill(lead) {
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
export function setStatusPill(el, lead) {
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
export async function changeStatus(id, status, sel) {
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
    if (state.view === "leads") drawView("leads");
  } catch (err) {
    if (sel) {
      sel.value = old;
      sel.style.setProperty("--status", statusVar(old));
    }
    toastError(err);
  }
}

// A click on a control inside a row (tick box, status selector, link) works
// that control and does not open the row's lead.
export function onControl(e) {
  return !!(e.target.closest && e.target.closest("input, select, button, a, label, textarea"));
}
