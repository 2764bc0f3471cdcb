// The drafts dialog of the lead list: one filled-in e-mail per chosen lead,
// written by the program as a spreadsheet in Downloads.

import { state } from "./state.js";
import { api } from "./api.js";
import { $, h, icon } from "./dom.js";
import { templateBlanks } from "./text.js";
import { toast, toastError, templates, currentTemplate, blanksText, reloadLeads } from "./page.js";
import { savedToast } from "./downloads.js";
import { filteredLeads } from "./leads.js";
import { editTemplate } from "./settings.js";

let draftsBusy = false;

export function setupDrafts() {
  $("draftsBtn").addEventListener("click", openDrafts);
  $("draftsCancel").addEventListener("click", closeDrafts);
  $("draftsBack").addEventListener("click", (e) => { if (e.target === $("draftsBack")) closeDrafts(); });
  $("draftsTpl").addEventListener("change", drawDraftsWarning);
  $("draftsGo").addEventListener("click", exportDrafts);
}

// The leads the drafts are for and the line that says which they are.
function draftTargets() {
  if (state.selected.size) {
    const list = state.leads.filter((l) => state.selected.has(l.id));
    const n = list.length;
    return { list, line: "For the " + n + " lead" + (n === 1 ? "" : "s") + " you selected." };
  }
  const list = filteredLeads();
  const n = list.length;
  return {
    list,
    line: n === state.leads.length ? "For all " + n + " leads in your list. Tick leads first to export only some."
      : "For the " + n + " leads shown by your filters.",
  };
}

export function draftsOpen() {
  return !$("draftsBack").hidden;
}

function openDrafts() {
  const { list, line } = draftTargets();
  if (list.length === 0) {
    toast("There are no leads to make drafts for yet.", { error: true });
    return;
  }
  let text = line;
  const k = list.filter((l) => !(l.emails && l.emails.length)).length;
  if (k > 0) {
    text += " " + k + " " + (k === 1 ? "has" : "have") + " no email address, so the Email column will be empty for " + (k === 1 ? "it" : "them") + ".";
  }
  $("draftsLine").textContent = text;
  const cur = currentTemplate();
  $("draftsTpl").replaceChildren(...templates().map((t) => h("option", { value: t.id, text: t.name })));
  $("draftsTpl").value = cur.id;
  $("draftsMark").checked = false;
  drawDraftsWarning();
  $("draftsBack").hidden = false;
  $("draftsTpl").focus();
}

export function closeDrafts() {
  $("draftsBack").hidden = true;
}

function chosenTemplate() {
  return templates().find((t) => t.id === $("draftsTpl").value) || currentTemplate();
}

function drawDraftsWarning() {
  const tpl = chosenTemplate();
  const blanks = templateBlanks(tpl);
  const warn = $("draftsWarn");
  warn.hidden = blanks.length === 0;
  if (!blanks.length) return;
  warn.replaceChildren(icon("alert"), h("div", null,
    "\"" + tpl.name + "\" still has blanks to fill in, like ", blanksText(blanks),
    ". Fill them in first, or the drafts will include them. ",
    h("button", { class: "link", type: "button", text: "Edit template", onclick: () => { closeDrafts(); editTemplate(tpl.id); } })));
}

async function exportDrafts() {
  if (draftsBusy) return;
  const { list } = draftTargets();
  draftsBusy = true;
  $("draftsGo").disabled = true;
  try {
    const r = await api("/export-drafts", "POST", {
      ids: list.map((l) => l.id), templateId: $("draftsTpl").value, markContacted: $("draftsMark").checked,
    });
    closeDrafts();
    if (r.marked > 0) reloadLeads().catch(toastError);
    savedToast("Saved " + r.count + " email draft" + (r.count === 1 ? "" : "s") + " to your Downloads folder" +
      (r.marked > 0 ? ", and marked " + r.marked + " as Contacted" : ""), r.path, 8000);
  } catch (err) {
    toastError(err);
  } finally {
    draftsBusy = false;
    $("draftsGo").disabled = false;
  }
}
