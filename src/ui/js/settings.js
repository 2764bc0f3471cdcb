// The settings view: the SerpApi key with its set-up steps and a check of the
// searches left, the find view's defaults, the e-mail template editor and the
// data folder. Every save goes through saveSettings, one at a time in order.

import { state } from "./state.js";
import { api } from "./api.js";
import { $, h, icon } from "./dom.js";
import { trimSpace, templateBlanks } from "./text.js";
import { openExternal, toast, toastError, num, saveSettings, templates, currentTemplate, blanksText } from "./page.js";
import { serialQueue } from "./serial_queue.js";
import { exportList } from "./downloads.js";
import { readMeter } from "./meter.js";
import { addView, showView } from "./views.js";

const SERP_SIGNUP_URL = "https://serpapi.com/users/sign_up";
const SERP_KEY_URL = "https://serpapi.com/manage-api-key";
const DELETE_ARM_MS = 3500;  // how long "Click again to delete" waits
const NEW_TEMPLATE = {
  id: "", name: "New template", subject: "Quick question for {business}",
  body: "Hi {first_name},\n\n\n\nThanks,\n[Your name]\n[Your business]",
};

// What the editor's fields held when they were last filled, as the fields
// read it back (a text area turns "\r\n" into "\n"): the editor has unsaved
// changes when its fields differ from this.
let filled = null;
let deleteTimer = null;
let keyAsked = 0;  // only the latest key action writes the key message line

// What opening a template in the editor closes first: the lead drawer, which
// uses this view and so adds its close here when it loads.
const closedForEditing = [];
export function closeWhenEditing(close) {
  closedForEditing.push(close);
}

export function setupSettings() {
  $("serpSignup").addEventListener("click", () => openExternal(SERP_SIGNUP_URL));
  $("serpKeyPage").addEventListener("click", () => openExternal(SERP_KEY_URL));
  $("keySave").addEventListener("click", saveKey);
  $("keyInput").addEventListener("keydown", (e) => { if (e.key === "Enter") saveKey(); });
  $("keyCheck").addEventListener("click", checkSearchesLeft);
  for (const b of document.querySelectorAll("#defSourceSeg button")) {
    b.addEventListener("click", () => saveDefault({ defaultSource: b.dataset.value }, "Default source saved"));
  }
  for (const b of document.querySelectorAll("#defCountSeg button")) {
    b.addEventListener("click", () => saveDefault({ defaultCount: Number(b.dataset.value) }, "Default count saved"));
  }
  $("tplList").addEventListener("change", () => {
    const id = $("tplList").value;
    editorStep(() => switchTemplate(id));
  });
  $("tplNew").addEventListener("click", () => editorStep(newTemplate));
  $("tplDelete").addEventListener("click", deleteClicked);
  $("tplSave").addEventListener("click", () => editorStep(saveTemplate));
  $("tplSubject").addEventListener("input", drawBlanksWarning);
  $("tplBody").addEventListener("input", drawBlanksWarning);
  $("openData").addEventListener("click", () => api("/open", "POST", { folder: "data" }).catch(toastError));
  $("exportAll").addEventListener("click", () => exportList(state.leads));
}

function enterSettings() {
  drawKeyState();
  drawDefaults();
  if (!editorDirty()) fillEditor();
  $("dataPath").textContent = state.dataDir;
}

// ---- the SerpApi key

function drawKeyState() {
  const s = state.settings;
  $("keyState").classList.toggle("on", !!s.hasKey);
  const text = $("keyStateText");
  if (!s.hasKey) text.replaceChildren("No key saved yet");
  // A key of four characters or fewer has no hint to show.
  else if (!s.keyHint) text.replaceChildren("Key saved");
  else text.replaceChildren("Key saved, ending in ", h("b", { text: s.keyHint }));
}

function keyMessage(asked, text, kind) {
  if (asked === keyAsked) setMessage($("keyMsg"), text, kind);
}

async function saveKey() {
  const asked = ++keyAsked;
  const key = trimSpace($("keyInput").value);
  if (!key) {
    keyMessage(asked, "Paste your key first.", "error");
    return;
  }
  try {
    await saveSettings({ serpApiKey: key });
  } catch (err) {
    keyMessage(asked, err.message, "error");
    return;
  }
  $("keyInput").value = "";
  drawKeyState();
  keyMessage(asked, "Saved. Checking it with SerpApi…");
  try {
    const usage = await readMeter(true);
    keyMessage(asked, "Key works. You have " + num(usage.left) + " searches left this month.", "success");
  } catch (err) {
    keyMessage(asked, err.message, "error");
  }
}

async function checkSearchesLeft() {
  const asked = ++keyAsked;
  keyMessage(asked, "Checking…");
  try {
    // Without a key the meter stays hidden and reads nothing; the program's
    // own answer then says what is missing.
    const usage = state.settings.hasKey ? await readMeter(true) : await api("/usage?fresh=1");
    keyMessage(asked, num(usage.left) + " of " + num(usage.total) + " searches left this month.", "success");
  } catch (err) {
    keyMessage(asked, err.message, "error");
  }
}

// A message line under a block's controls: plain, "success" or "error".
function setMessage(line, text, kind) {
  line.textContent = text || "";
  line.className = "msg" + (kind ? " " + kind : "");
}

// ---- search defaults

function drawDefaults() {
  const s = state.settings;
  const source = s.defaultSource === "osm" ? "osm" : "google";
  const count = s.defaultCount === 10 ? "10" : "20";
  for (const b of document.querySelectorAll("#defSourceSeg button")) b.setAttribute("aria-pressed", b.dataset.value === source);
  for (const b of document.querySelectorAll("#defCountSeg button")) b.setAttribute("aria-pressed", b.dataset.value === count);
}

// The defaults take effect at the next start; the find view keeps the
// choices it has now.
async function saveDefault(fields, done) {
  try {
    await saveSettings(fields);
    toast(done);
  } catch (err) {
    toastError(err);
  }
  drawDefaults();
}

// ---- the template editor

// Editor steps run one after another, so each builds its template list from
// the answer to the step before; flush counts a step from the moment it is
// asked for.
const editorStep = serialQueue();

function editedTemplate() {
  return templates().find((t) => t.id === state.tplEdit);
}

function editorFields() {
  return { name: $("tplName").value, subject: $("tplSubject").value, body: $("tplBody").value };
}

function editorDirty() {
  if (!filled || filled.id !== state.tplEdit || !editedTemplate()) return false;
  const f = editorFields();
  return f.name !== filled.name || f.subject !== filled.subject || f.body !== filled.body;
}

// The saved list with the edited template's fields taken from the editor.
function editedList() {
  const fields = editorFields();
  return templates().map((t) => (t.id === state.tplEdit ? { id: t.id, ...fields } : t));
}

// Fills the editor from the saved template being edited, or the current
// template when the edited one is gone.
function fillEditor() {
  disarmDelete();
  const list = templates();
  if (!editedTemplate()) state.tplEdit = list.length ? currentTemplate().id : null;
  const tpl = editedTemplate() || { id: null, name: "", subject: "", body: "" };
  $("tplList").replaceChildren(...list.map((t) => h("option", { value: t.id, text: t.name })));
  $("tplList").value = tpl.id || "";
  $("tplName").value = tpl.name;
  $("tplSubject").value = tpl.subject;
  $("tplBody").value = tpl.body;
  filled = { id: tpl.id, ...editorFields() };
  const one = list.length <= 1;
  $("tplDelete").disabled = one;
  $("tplDelete").title = one ? "Keep at least one template" : "";
  for (const id of ["tplList", "tplName", "tplSubject", "tplBody", "tplSave"]) $(id).disabled = list.length === 0;
  drawBlanksWarning();
}

function drawBlanksWarning() {
  const blanks = templateBlanks({ subject: $("tplSubject").value, body: $("tplBody").value });
  const warn = $("tplWarn");
  warn.hidden = blanks.length === 0;
  if (!blanks.length) return;
  warn.replaceChildren(icon("alert"), h("div", null,
    "Replace the parts in brackets with your own details, like ", blanksText(blanks),
    ". Until then, Pemberlox reminds you before you copy or export this template."));
}

// Saves the editor's unsaved changes before another template is opened.
// False when that failed: the edits stay and the error shows in the editor.
async function keepEdits() {
  if (!editorDirty()) return true;
  try {
    await saveSettings({ templates: editedList() });
  } catch (err) {
    $("tplList").value = state.tplEdit;
    setMessage($("tplMsg"), err.message, "error");
    return false;
  }
  toast("Saved your changes to the last template");
  return true;
}

async function switchTemplate(id) {
  if (id === state.tplEdit) return;
  if (!(await keepEdits())) return;
  state.tplEdit = id;
  fillEditor();
  setMessage($("tplMsg"), "");
}

async function newTemplate() {
  const list = editedList();
  const before = new Set(list.map((t) => t.id));
  try {
    await saveSettings({ templates: [...list, NEW_TEMPLATE] });
  } catch (err) {
    setMessage($("tplMsg"), err.message, "error");
    return;
  }
  const added = templates().find((t) => !before.has(t.id));
  if (added) state.tplEdit = added.id;
  fillEditor();
  setMessage($("tplMsg"), "New template added. Give it a name and write your message.");
  $("tplName").focus();
  $("tplName").select();
}

function disarmDelete() {
  clearTimeout(deleteTimer);
  deleteTimer = null;
  $("tplDelete").textContent = "Delete";
}

// The first click arms the button for a moment; a second click within that
// time deletes.
function deleteClicked() {
  if (templates().length <= 1) return;
  if (!deleteTimer) {
    $("tplDelete").textContent = "Click again to delete";
    deleteTimer = setTimeout(disarmDelete, DELETE_ARM_MS);
    return;
  }
  disarmDelete();
  const id = state.tplEdit;
  editorStep(() => deleteTemplate(id));
}

async function deleteTemplate(id) {
  const gone = templates().find((t) => t.id === id);
  if (!gone || templates().length <= 1) return;
  try {
    await saveSettings({ templates: templates().filter((t) => t.id !== id) });
  } catch (err) {
    setMessage($("tplMsg"), err.message, "error");
    return;
  }
  if (state.tplEdit === id) state.tplEdit = null;
  fillEditor();
  setMessage($("tplMsg"), "Deleted \"" + gone.name + "\"");
}

async function saveTemplate() {
  const id = state.tplEdit;
  if (!editedTemplate()) return;
  const sent = editorFields();
  try {
    await saveSettings({ templates: editedList() });
  } catch (err) {
    setMessage($("tplMsg"), err.message, "error");
    return;
  }
  // Typing that went on while the save was on its way is kept; otherwise the
  // fields show the template as the program stored it (names trimmed, ...).
  const same = JSON.stringify(editorFields()) === JSON.stringify(sent);
  if (state.tplEdit === id && same) fillEditor();
  else filled = { id, ...sent };
  setMessage($("tplMsg"), "Template saved", "success");
}

// Opens a template in the editor, for the drawer and the drafts dialog.
// Unsaved changes to the template being edited are saved first; when that
// fails the editor keeps them and shows why, and stays on that template.
export function editTemplate(id) {
  return editorStep(async () => {
    const kept = id === state.tplEdit || (await keepEdits());
    if (kept) state.tplEdit = id;
    for (const close of closedForEditing) close();
    showView("settings");
    if (!kept) return;
    setMessage($("tplMsg"), "");
    $("tplBlock").scrollIntoView({ block: "start" });
    $("tplBody").focus();
  });
}

addView("settings", { enter: enterSettings });
