// The page's entry: loads the four views, each of which adds itself to the
// page's views as it loads, and starts the page.

import "./js/find.js";
import "./js/leads.js";
import "./js/searches.js";
import "./js/settings.js";
import { start } from "./js/shell.js";

// index.html loads this module async, not deferred: a deferred module holds
// the end of parsing back until every module has arrived, and the desktop
// window (WebKitGTK) then paints the page for the first time only as it
// finishes loading, after the moment it reports the page drawn. Async, the
// page is painted (still hidden) while the modules arrive, as it was with one
// script; so the document may still be parsing here.
if (document.readyState === "loading") document.addEventListener("DOMContentLoaded", () => start(), { once: true });
else start();
