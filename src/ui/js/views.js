// The page's four views: which one shows, switching to another, and drawing
// one again. Each view adds itself here when it loads, so that shared code and
// other views reach it without importing it.

import { state } from "./state.js";
import { $ } from "./dom.js";

const VIEWS = ["find", "leads", "searches", "settings"];
const added = new Map();  // view → { enter, draw }

// `enter` runs whenever the view is shown; `draw`, where a view has one, draws
// it again from the page's data.
export function addView(view, { enter, draw }) {
  added.set(view, { enter, draw });
}

export function showView(view) {
  if (!VIEWS.includes(view)) return;
  state.view = view;
  for (const v of VIEWS) $("view-" + v).hidden = v !== view;
  for (const b of document.querySelectorAll(".nav-item")) b.setAttribute("aria-current", b.dataset.view === view ? "page" : "false");
  $("main").scrollTop = 0;
  added.get(view).enter();
}

// Draws a view again from the page's data, whether it shows or not.
export function drawView(view) {
  added.get(view).draw();
}
