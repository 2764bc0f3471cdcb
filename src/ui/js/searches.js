// The searches view: every distinct search run so far, what it yielded,
// whether the source has more, and "Find more" to continue one.

import { state } from "./state.js";
import { api } from "./api.js";
import { $, h } from "./dom.js";
import { toastError, num, shortDate } from "./page.js";
import { addView, showView } from "./views.js";
import { searchBusy, startSearch } from "./find.js";

let searchesLoaded = false;  // the empty state means something only after a load
let searchesAsked = 0;       // only the answer to the latest load is drawn

function enterSearches() {
  if (searchesLoaded) drawSearches();
  loadSearches();
}

async function loadSearches() {
  const asked = ++searchesAsked;
  let list;
  try {
    list = await api("/searches");
  } catch (err) {
    toastError(err);  // the table keeps what it showed
    return;
  }
  if (asked !== searchesAsked) return;
  state.searches = Array.isArray(list) ? list : [];
  searchesLoaded = true;
  drawSearches();
}

function drawSearches() {
  const list = state.searches;
  $("searchTableWrap").hidden = list.length === 0;
  $("searchesEmpty").hidden = list.length > 0;
  $("searchRows").replaceChildren(...list.map(searchRow));
}

function searchRow(rec) {
  const osm = rec.source === "osm";
  const more = !rec.exhausted;
  return h("tr", null,
    h("td", { class: "c-query" }, h("b", { text: rec.query })),
    h("td", { class: "c-source", text: osm ? "OpenStreetMap" : "Google Maps" }),
    h("td", { class: "c-num", text: num(rec.found) }),
    h("td", { class: "c-num c-skipped", text: num(rec.skipped) }),
    h("td", { class: "c-num" + (osm ? " faint" : ""), text: osm ? "–" : num(rec.pagesUsed) }),
    h("td", { class: "c-last", text: shortDate(rec.lastRun) }),
    h("td", { class: "c-left " + (more ? "more" : "faint"), text: more ? "More available" : "All found" }),
    h("td", { class: "c-more" }, more ? h("button", {
      class: "btn btn-small", type: "button", text: "Find more", onclick: () => findMore(rec),
    }) : null));
}

// Continues a search from the find view, with the source it ran on and the
// count chosen there; the program picks up where the last run stopped. While
// another search runs the find view keeps its source choice: the program
// refuses this one, and the choice changes only for a search it takes.
function findMore(rec) {
  const source = rec.source === "osm" ? "osm" : "google";
  if (!searchBusy()) state.source = source;
  showView("find");
  startSearch(rec.query, source);
}

addView("searches", { enter: enterSearches });
