// The outside services a search talks to, as small HTTP servers of the test's
// own on 127.0.0.1: SerpApi (search and account), Nominatim and Overpass.
// Each answers with what the test put in its queue; an answer may be held
// back until the test releases it, to look at a search while it runs.
"use strict";
const http = require("node:http");

function listen(handler) {
  return new Promise((resolve) => {
    const server = http.createServer(handler);
    server.listen(0, "127.0.0.1", () => resolve(server));
  });
}

// A fake service: `answers` is a queue of { status, body, hold } taken in
// order (the last one repeats); `requests` records every request's URL.
// `fixed` answers the paths that always answer the same (SerpApi's account):
// an answer body, or a function of the request's URL giving { status, body }.
class FakeService {
  constructor(name, fixed = {}) {
    this.name = name;
    this.answers = [];
    this.requests = [];
    this.fixed = fixed;
    this.server = null;
  }
  // Forgets what earlier tests queued and saw.
  reset() {
    this.answers.length = 0;
    this.requests.length = 0;
    return this;
  }
  async start() {
    this.server = await listen((req, res) => this.handle(req, res));
    return this;
  }
  get url() {
    return "http://127.0.0.1:" + this.server.address().port;
  }
  answer(body, { status = 200, hold = null } = {}) {
    this.answers.push({ status, body, hold });
    return this;
  }
  handle(req, res) {
    const fixed = this.fixed[req.url.split("?")[0]];
    if (fixed) {
      const { status = 200, body } = typeof fixed === "function" ? fixed(req.url) : { body: fixed };
      res.writeHead(status, { "Content-Type": "application/json" }).end(JSON.stringify(body));
      return;
    }
    this.requests.push(req.url);
    const a = this.answers.length > 1 ? this.answers.shift() : this.answers[0];
    const send = () => {
      if (!a) {
        res.writeHead(500).end("{}");
        return;
      }
      res.writeHead(a.status, { "Content-Type": "application/json" });
      res.end(typeof a.body === "string" ? a.body : JSON.stringify(a.body));
    };
    if (a && a.hold) a.hold.then(send);
    else send();
  }
  close() {
    this.server.closeAllConnections();
    return new Promise((r) => this.server.close(r));
  }
}

// A promise with its resolve function beside it.
function gate() {
  let open;
  const p = new Promise((r) => { open = r; });
  p.open = open;
  return p;
}

// One SerpApi result; `i` makes it a distinct business.
function serpPlace(i, extra = {}) {
  return {
    title: "Place " + i, place_id: "place-" + i, address: i + " Main St, Austin, TX 78701",
    phone: "(512) 555-" + String(1000 + i), type: "Plumber", rating: 4.5, reviews: 10 + i, ...extra,
  };
}

// A page of SerpApi results; with `next`, a link to the following page.
function serpPage(places, next) {
  const page = { local_results: places };
  if (next) page.serpapi_pagination = { next: "https://serpapi.example/search.json?engine=google_maps&start=" + next };
  return page;
}

async function startFakes() {
  // 20 of 250 searches left this month.
  const serp = await new FakeService("serpapi", {
    "/account.json": { searches_per_month: 250, plan_searches_left: 20, total_searches_left: 20, this_month_usage: 230, plan_name: "Free Plan" },
  }).start();
  const nominatim = await new FakeService("nominatim").start();
  const overpass = await new FakeService("overpass").start();
  return {
    serp, nominatim, overpass,
    env: {
      PEMBERLOX_SERPAPI_URL: serp.url,
      PEMBERLOX_NOMINATIM_URL: nominatim.url + "/search",
      PEMBERLOX_OVERPASS_URL: overpass.url + "/api/interpreter",
    },
    close: () => Promise.all([serp.close(), nominatim.close(), overpass.close()]),
  };
}

module.exports = { startFakes, gate, serpPlace, serpPage };
