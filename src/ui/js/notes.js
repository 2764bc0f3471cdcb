// Saving a lead's notes as they are typed. Each save takes the lead's id and
// the whole text when it is scheduled, so switching leads or closing the
// drawer cannot send one lead's text to another. At most one save per lead is
// on its way; text typed meanwhile goes out when it returns, and an answer
// never overwrites what was typed after it was sent.

// Per lead with notes not yet saved: { text, timer, sending, again, error,
// done }. `done` settles once nothing is scheduled or on its way; flush
// waits for it.
const notesSaves = new Map();

function notesTyped(id, text) {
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
  setNotesLine(id, "Saving…");
}

// Sends a scheduled save at once (the drawer closes or shows another lead).
function sendNotesNow(id) {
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
    setNotesLine(id, error, true);
    finishNotes(save);
    return;
  }
  notesSaves.delete(id);
  finishNotes(save);
  setNotesLine(id, "Saved");
  if (state.openId === id) drawDrawer();
}

function finishNotes(save) {
  const settle = save.settle;
  save.done = null;
  save.settle = null;
  if (settle) settle();
}

// Forgets a lead's unsaved notes (the lead is gone).
function dropNotes(id) {
  const save = notesSaves.get(id);
  if (!save) return;
  clearTimeout(save.timer);
  notesSaves.delete(id);
  finishNotes(save);
}
