// The page's own confirmation dialog. The desktop window may not show the
// browser's confirm box, so the page asks in a dialog of its own.

import { $, h } from "./dom.js";

let confirmAnswer = null;  // settles the question that is open

// Asks a question with a Cancel button and one for the action; resolves with
// true when the action was chosen, false when it was cancelled.
export function askConfirm(message, actionLabel) {
  if (confirmAnswer) confirmAnswer(false);
  const back = $("confirmBack");
  return new Promise((resolve) => {
    const cancel = h("button", { class: "btn", type: "button", text: "Cancel", onclick: () => answer(false) });
    const act = h("button", { class: "btn btn-danger", type: "button", text: actionLabel, onclick: () => answer(true) });
    const before = document.activeElement;
    function answer(yes) {
      if (confirmAnswer !== answer) return;
      confirmAnswer = null;
      back.hidden = true;
      back.replaceChildren();
      if (before && before.isConnected) before.focus();
      resolve(yes);
    }
    confirmAnswer = answer;
    back.onclick = (e) => { if (e.target === back) answer(false); };
    back.replaceChildren(h("div", { class: "modal modal-small", role: "alertdialog", "aria-modal": "true" },
      h("p", { class: "confirm-text", text: message }),
      h("div", { class: "modal-actions" }, cancel, act)));
    back.hidden = false;
    cancel.focus();
  });
}

export function confirmOpen() {
  return confirmAnswer !== null;
}

export function cancelConfirm() {
  if (confirmAnswer) confirmAnswer(false);
}
