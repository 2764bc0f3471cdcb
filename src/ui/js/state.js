// The page's client state: one object for the life of the page, whose fields
// the views read and change.

export const state = {
  view: "find",
  settings: {},
  statuses: [],
  leads: [],
  searches: [],
  count: 20,
  source: "google",
  job: null,
  jobLeads: [],
  selected: new Set(),
  tplEdit: null,
  lastQuery: "",
  filter: { text: "", query: "", status: "", email: false, phone: false, person: false, sort: "new" },
  openId: null,
  dataDir: "",
  desktop: true,
};
