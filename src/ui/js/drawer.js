// The lead drawer: one business over the darkened page, with its status,
// contact person, ways to reach it, an e-mail preview, notes, where it came
// from and its removal. It keeps no lead data of its own: every draw reads
// the lead from the page's lists.

import { state } from "./state.js";
import { api } from "./api.js";
import { $, h, icon } from "./dom.js";
import { trimSpace, hostOf, confidenceOf, fill, templateBlanks } from "./text.js";
import {
  toast, toastError, num, copy, openExternal, openBuilt, statusVar, changeStatus, currentTemplate, templates,
  blanksText, saveSettings, replaceLead, leadsChanged, setLeadBadge,
} from "./page.js";
import { drawView } from "./views.js";
import { askConfirm } from "./confirm.js";
import { notesSaves, notesTyped, sendNotesNow, dropNotes, showNotesWith } from "./notes.js";
import { editTemplate, closeWhenEditing } from "./settings.js";

const SOCIAL_LABELS = {
  facebook: "Facebook", instagram: "Instagram", linkedin: "LinkedIn", x: "X",
  tiktok: "TikTok", youtube: "YouTube", yelp: "Yelp",
};
const SOURCE_LABELS = { google: "Google Maps", osm: "OpenStreetMap", import: "Imported" };
const foundFormat = new Intl.DateTimeFormat(undefined, { dateStyle: "medium", timeStyle: "short" });

// The drawer's parts, made once on first opening.
const drawer = { panel: null, head: null, contact: null, reach: null, email: null, notes: null, origin: null };
let contactEditing = false;  // the contact form replaces the contact block
let notesFor = null;         // id of the lead the notes area was made for
let focusBefore = null;      // what had the focus before the drawer opened
let drawnText = "";          // the lead last drawn, as JSON

function drawerLead() {
  const id = state.openId;
  if (!id) return null;
  return state.leads.find((l) => l.id === id) || state.jobLeads.find((l) => l.id === id) || null;
}

function buildDrawer() {
  if (drawer.panel) return;
  const host = $("drawer");
  const back = h("div", { class: "drawer-back", onclick: closeDrawer });
  drawer.head = h("div", { class: "drawer-head" });
  drawer.contact = h("div", { class: "drawer-block" });
  drawer.reach = h("div", { class: "drawer-reach" });
  drawer.email = h("div", { class: "drawer-email" });
  drawer.notes = h("div", { class: "drawer-notes" });
  drawer.origin = h("dl", { class: "drawer-origin" });
  const section = (title, ...parts) => h("section", { class: "drawer-section" }, h("h3", { class: "drawer-h", text: title }), ...parts);
  drawer.panel = h("aside", { class: "drawer", role: "dialog", "aria-modal": "true", "aria-label": "Lead", tabIndex: -1 },
    drawer.head,
    h("div", { class: "drawer-body" },
      section("Contact", drawer.contact, drawer.reach),
      section("Email", drawer.email),
      section("Notes", drawer.notes),
      section("Where it came from", drawer.origin),
      h("div", { class: "drawer-foot" },
        h("button", { class: "btn btn-danger-quiet", type: "button", text: "Remove and never show again", onclick: removeOpenLead }))));
  host.replaceChildren(back, drawer.panel);
}

export function openDrawer(id) {
  if (state.openId && state.openId !== id) sendNotesNow(state.openId);
  buildDrawer();
  if (!$("drawer").classList.contains("open")) focusBefore = document.activeElement;
  state.openId = id;
  contactEditing = false;
  notesFor = null;  // drawn afresh: from unsaved text if any, else the lead's notes
  drawDrawer();
  if (!state.openId) return;
  $("drawer").classList.add("open");
  drawer.panel.querySelector(".drawer-body").scrollTop = 0;
  drawer.panel.focus();
}

export function closeDrawer() {
  const id = state.openId;
  if (!id) return;
  sendNotesNow(id);
  state.openId = null;
  contactEditing = false;
  $("drawer").classList.remove("open");
  if (focusBefore && focusBefore.isConnected) focusBefore.focus();
  focusBefore = null;
}

// Draws the open lead again from the page's data; closes when it is gone.
// The notes area stays as typed while the lead is the same, and so does the
// contact form while it is open.
function drawDrawer() {
  if (!state.openId) return;
  const lead = drawerLead();
  if (!lead) {
    closeDrawer();
    return;
  }
  drawnText = JSON.stringify(lead);
  drawHead(lead);
  if (!contactEditing) drawContact(lead);
  drawReach(lead);
  drawEmail(lead);
  if (notesFor !== lead.id) drawNotes(lead);
  drawOrigin(lead);
}

// Draws the open lead again when the page's data hold a changed copy of it,
// as a running search's site visits bring (or none, when it is gone).
export function drawerDataChanged() {
  if (state.openId && JSON.stringify(drawerLead()) !== drawnText) drawDrawer();
}

// The lead list when it is shown, else the find view's results.
function redrawLists() {
  drawView(state.view === "leads" ? "leads" : "find");
}

// ---- head

function drawHead(lead) {
  let line = lead.category || "Business";
  if (lead.rating > 0) line += " · ★ " + Number(lead.rating).toFixed(1) + (lead.reviews ? " (" + num(lead.reviews) + ")" : "");
  const pills = state.statuses.map((s) => {
    const pill = h("button", {
      class: "drawer-pill", type: "button", text: s, "aria-pressed": String(s === lead.status),
      onclick: async () => {
        if (s === lead.status) return;
        await changeStatus(lead.id, s);
        drawDrawer();
      },
    });
    pill.style.setProperty("--status", statusVar(s));
    return pill;
  });
  drawer.head.replaceChildren(
    h("div", { class: "drawer-title-row" },
      h("h2", { class: "drawer-title", text: lead.name }),
      h("button", { class: "drawer-close", type: "button", "aria-label": "Close", onclick: closeDrawer }, icon("close"))),
    h("div", { class: "drawer-meta", text: line }),
    h("div", { class: "drawer-pills", role: "group", "aria-label": "Status" }, ...pills));
}

// ---- contact person

// "example.com/about" for https://www.example.com/about/.
function pageLabel(address) {
  const a = String(address || "");
  try {
    const u = new URL(a.includes("://") ? a : "https://" + a);
    const path = u.pathname === "/" ? "" : u.pathname.replace(/\/$/, "");
    return u.hostname.replace(/^www\./, "") + path;
  } catch {
    return a;
  }
}

const smallBtn = (text, onclick) => h("button", { class: "btn btn-small", type: "button", text, onclick });

function drawContact(lead) {
  const name = trimSpace(lead.contactName);
  if (!name) {
    let text = "No contact person found. Their website doesn't clearly say who runs it.";
    if (!lead.website) text = "No contact person found. This business has no website to check.";
    else if (!lead.enriched) text = "Not checked yet";
    drawer.contact.replaceChildren(
      h("div", { class: "drawer-line" }, h("span", { class: "drawer-none", text }), h("span", { class: "drawer-acts" }, smallBtn("Add", editContact))));
    return;
  }
  const manual = lead.contactSource === "manual";
  const found = !manual && !!lead.contactSource;
  const info = h("div", { class: "drawer-person" },
    h("b", { class: "drawer-name", text: lead.contactName }),
    h("div", { class: lead.contactTitle ? "" : "muted", text: lead.contactTitle || "Job title not listed on their website" }),
    manual ? h("div", { class: "faint", text: "Added by you" }) : null,
    found ? h("div", { class: "faint", text: "Found on " + pageLabel(lead.contactSource) }) : null);
  const acts = h("span", { class: "drawer-acts" },
    smallBtn("Copy", () => copy(lead.contactName, "Name")),
    found ? smallBtn("View page", () => openExternal(lead.contactSource)) : null,
    smallBtn("Edit", editContact));
  drawer.contact.replaceChildren(h("div", { class: "drawer-line" }, info, acts));
  if (confidenceOf(lead) === "low") {
    drawer.contact.append(h("div", { class: "warn drawer-unsure" }, icon("alert"),
      h("div", { text: "Not sure this is the right person, so emails say \"Hi there\". Use Edit to confirm or correct it." })));
  }
}

function editContact() {
  const lead = drawerLead();
  if (!lead) return;
  contactEditing = true;
  const name = h("input", { type: "text", class: "field", id: "contactName", value: lead.contactName || "" });
  const title = h("input", { type: "text", class: "field", id: "contactTitle", value: lead.contactTitle || "" });
  const save = h("button", { class: "btn btn-primary btn-small", type: "submit", text: "Save" });
  const cancel = smallBtn("Cancel", () => {
    contactEditing = false;
    drawDrawer();
  });
  const form = h("form", { class: "drawer-form" },
    h("label", { class: "field-label", htmlFor: "contactName", text: "Name" }), name,
    h("label", { class: "field-label", htmlFor: "contactTitle", text: "Job title" }), title,
    h("div", { class: "drawer-form-acts" }, cancel, save));
  form.addEventListener("submit", (e) => {
    e.preventDefault();
    saveContact(lead.id, name.value, title.value, save);
  });
  drawer.contact.replaceChildren(form);
  name.focus();
}

async function saveContact(id, contactName, contactTitle, button) {
  if (button.disabled) return;
  button.disabled = true;
  try {
    const lead = await api("/leads/" + encodeURIComponent(id), "PATCH", { contactName, contactTitle });
    replaceLead(lead);
    if (state.openId === id) contactEditing = false;
    drawDrawer();
    redrawLists();
    toast("Contact person saved");
  } catch (err) {
    toastError(err);
  } finally {
    button.disabled = false;
  }
}

// ---- phone, e-mail, website, address, social links

function reachRow(iconName, value, fallback, ...acts) {
  return h("div", { class: "drawer-line" + (value ? "" : " off") },
    h("span", { class: "drawer-value" }, icon(iconName), h("span", { text: value || fallback })),
    value ? h("span", { class: "drawer-acts" }, ...acts) : null);
}

function drawReach(lead) {
  const phone = lead.phone || "";
  const dial = phone.replace(/[^0-9+]/g, "");
  const emails = lead.emails || [];
  let noEmail = "No email found";
  if (lead.website) noEmail = lead.enriched ? "No email on their website" : "Not checked yet";
  const rows = [
    reachRow("phone", phone, "No phone listed",
      smallBtn("Copy", () => copy(phone, "Phone number")),
      dial ? smallBtn("Call", () => openBuilt("tel:" + dial)) : null),
    ...(emails.length ? emails.map((e) => reachRow("mail", e, "", smallBtn("Copy", () => copy(e, "Email address"))))
      : [reachRow("mail", "", noEmail)]),
    reachRow("globe", lead.website ? hostOf(lead.website) : "", "No website", smallBtn("Open", () => openExternal(lead.website))),
    reachRow("pin", lead.address, "No address", lead.mapsUrl ? smallBtn("Map", () => openExternal(lead.mapsUrl)) : null),
  ];
  const socials = Object.entries(lead.socials || {}).filter(([, url]) => url);
  if (socials.length) {
    rows.push(h("div", { class: "drawer-socials" }, ...socials.map(([key, url]) =>
      h("button", { class: "chip", type: "button", text: SOCIAL_LABELS[key] || key, title: url, onclick: () => openExternal(url) }))));
  }
  drawer.reach.replaceChildren(...rows);
}

// ---- e-mail preview

function gmailAddress(to, subject, body) {
  const q = new URLSearchParams([["view", "cm"], ["fs", "1"], ["to", to], ["su", subject], ["body", body]]);
  return "https://mail.google.com/mail/?" + q.toString();
}

function drawEmail(lead) {
  const tpl = currentTemplate();
  const subject = fill(tpl.subject, lead);
  const body = fill(tpl.body, lead);
  const choice = h("select", { class: "drawer-tpl", "aria-label": "Template" },
    ...templates().map((t) => h("option", { value: t.id, text: t.name })));
  choice.value = tpl.id;
  choice.addEventListener("change", () => {
    state.settings.lastTemplate = choice.value;
    drawDrawer();
    saveSettings({ lastTemplate: choice.value }).catch(toastError);
  });
  const blanks = templateBlanks(tpl);
  const parts = [choice,
    h("div", { class: "drawer-preview" }, h("b", { class: "drawer-subject", text: subject }), h("div", { class: "drawer-mail-body", text: body })),
    blanks.length ? h("div", { class: "warn" }, icon("alert"), h("div", null,
      "This template still has blanks to fill in, like ", blanksText(blanks), ". ",
      h("button", { class: "link", type: "button", text: "Edit template", onclick: () => editTemplate(tpl.id) }))) : null,
    h("div", { class: "drawer-buttons" },
      h("button", { class: "btn", type: "button", text: "Copy email", onclick: () => copy("Subject: " + subject + "\n\n" + body, "Email") }),
      h("button", { class: "btn btn-primary", type: "button", text: "Open in Gmail", onclick: () => openBuilt(gmailAddress((lead.emails || [])[0] || "", subject, body)) }),
      h("button", { class: "btn", type: "button", text: "Edit template", onclick: () => editTemplate(tpl.id) }))];
  drawer.email.replaceChildren(...parts.filter(Boolean));
}

// ---- notes

function drawNotes(lead) {
  notesFor = lead.id;
  const id = lead.id;
  const waiting = notesSaves.get(id);
  const area = h("textarea", {
    class: "field drawer-notes-area", rows: 5, "aria-label": "Notes",
    placeholder: "Who you spoke to, what they said, when to follow up",
    value: waiting ? waiting.text : lead.notes || "",
  });
  area.addEventListener("input", () => notesTyped(id, area.value));
  const line = h("div", { class: "drawer-notes-line" + (waiting && waiting.error ? " error" : ""), "aria-live": "polite" });
  line.textContent = waiting ? waiting.error || "Saving…" : "";
  drawer.notes.replaceChildren(area, line);
}

function setNotesLine(id, text, error) {
  if (notesFor !== id || !state.openId) return;
  const line = drawer.notes.querySelector(".drawer-notes-line");
  line.textContent = text;
  line.classList.toggle("error", !!error);
}

// ---- where it came from

function drawOrigin(lead) {
  const found = new Date(lead.foundAt);
  const source = lead.source || "";
  const pair = (term, value) => [h("dt", { text: term }), h("dd", { text: value })];
  drawer.origin.replaceChildren(
    ...pair("Search", lead.query || "–"),
    ...pair("Source", (SOURCE_LABELS[source] || source) + (source === "osm" ? " (© OpenStreetMap contributors)" : "")),
    ...pair("Found", lead.foundAt && !isNaN(found) ? foundFormat.format(found) : "–"));
}

// ---- removal

async function removeOpenLead() {
  const lead = drawerLead();
  if (!lead) return;
  if (!(await askConfirm("Remove " + lead.name + "? It won't come back in future searches.", "Remove"))) return;
  try {
    await api("/leads/" + encodeURIComponent(lead.id), "DELETE");
  } catch (err) {
    toastError(err);
    return;
  }
  dropNotes(lead.id);
  state.leads = state.leads.filter((l) => l.id !== lead.id);
  state.jobLeads = state.jobLeads.filter((l) => l.id !== lead.id);
  leadsChanged();
  setLeadBadge();
  if (state.openId === lead.id) closeDrawer();
  redrawLists();
  toast("Removed " + lead.name);
}

showNotesWith(setNotesLine, drawDrawer);
closeWhenEditing(closeDrawer);
