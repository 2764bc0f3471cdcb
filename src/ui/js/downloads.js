// Files the program writes to the Downloads folder: the leads as CSV, and the
// toast that offers to show a written file.

import { state } from "./state.js";
import { api } from "./api.js";
import { toast, toastError } from "./page.js";

let exporting = false;

// Writes the given leads to a CSV file in Downloads. The whole list goes as
// no ids at all, which the program reads as every lead.
export async function exportList(shown) {
  if (exporting) return;
  if (shown.length === 0) {
    // An empty list would mean every lead to the server.
    toast(state.leads.length ? "No leads match these filters, so there's nothing to export." : "There are no leads to export yet.", { error: true });
    return;
  }
  const ids = shown.length === state.leads.length ? [] : shown.map((l) => l.id);
  exporting = true;
  try {
    const r = await api("/export", "POST", { ids });
    savedToast("Saved " + r.count + " leads to your Downloads folder", r.path, 7000);
  } catch (err) {
    toastError(err);
  } finally {
    exporting = false;
  }
}

// A toast for a file written to Downloads, with the action that shows it.
export function savedToast(message, path, lifetime) {
  toast(message, {
    lifetime,
    action: { label: "Show file", run: () => api("/open", "POST", { folder: path }).catch(toastError) },
  });
}
