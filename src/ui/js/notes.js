// Saving a lead's notes as they are typed. Each save takes the lead's id and
// the whole text when it is scheduled, so switching leads or closing the
// drawer cannot send one lead's text to another. At most one save per lead is
// on its way; text typed meanwhile goes out when it returns, and an answer
// never overwrites what was typed after it was sent.

import { state } from "./state.js";
import { api, pending } from "./api.js";
import { replaceLead } from "./page.js";

const NOTES_DELAY = 500;  // ms after the last keystroke before notes go out

// How the drawer follows the saves: `line(id, text, error)` shows a save's
// state under the notes of lead `id`, `redraw()` draws the open lead again
// once its notes are stored. The drawer, which uses this module, sets both
// when it loads.
const shown = { line: () => {}, redraw: () => {} };
export function showNotesWith(line, redraw) {
  shown.line = line;
  shown.redraw = redraw;
}

// Per lead with notes not yet saved: { text, timer, sending, again, error,
// done }. `done` settles once nothing is scheduled or on its way; flush
// waits for it.
export const notesSaves = new Map();

export function notesTyped(id, text) {
  let save = notesSaves.get(id);
  if (!save) {
    save = { text, timer: null, sending: false, again: false, error: "", done: null, settle: null };
    notesSaves.set(id, save);
  }
  save.text = text;
  save.error = "";
  if (!save.done) save.done = pending(new Promise((resolve) => { save.settle = resolve; }));
  clearTimeout(save.timer);
  save.timer = setTimeout(() => sendNotes(id), NOTES_DELAY);
  shown.line(id, "Saving…");
}

// Sends a scheduled save at once (the drawer closes or shows another lead).
export function sendNotesNow(id) {
  const save = notesSaves.get(id);
  if (save && save.timer) sendNotes(id);
}

async function sendNotes(id) {
  const save = notesSaves.get(id);
  if (!save) return;
  clearTimeout(save.timer);
  save.timer = null;
  if (save.sending) {
    save.again = true;
    return;
  }
  const text = save.text;
  save.sending = true;
  save.again = false;
  let error = "";
  try {
    replaceLead(await api("/leads/" + encodeURIComponent(id), "PATCH", { notes: text }));
  } catch (err) {
    error = err.message || String(err);
  }
  save.sending = false;
  if (notesSaves.get(id) !== save) return;  // the lead was removed meanwhile
  if (save.timer) return;  // newer text is scheduled and goes out on its own
  if (save.again || save.text !== text) {
    sendNotes(id);
    return;
  }
  if (error) {
    // The typed text stays in the area and here, to be sent with the next keystroke.
    save.error = error;
    shown.line(id, error, true);
    finishNotes(save);
    return;
  }
  notesSaves.delete(id);
  finishNotes(save);
  shown.line(id, "Saved");
  if (state.openId === id) shown.redraw();
}

function finishNotes(save) {
  const settle = save.settle;
  save.done = null;
  save.settle = null;
  if (settle) settle();
}

// Forgets a lead's unsaved notes (the lead is gone).
export function dropNotes(id) {
  const save = notesSaves.get(id);
  if (!save) return;
  clearTimeout(save.timer);
  notesSaves.delete(id);
  finishNotes(save);
}
