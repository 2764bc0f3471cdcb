// The page's one connection to the program: every call goes to the local API
// with the access token the program put into the page's address.

const token = new URLSearchParams(location.search).get("t") || "";

// Calls the local API. Resolves with the parsed answer (null when the answer
// is empty or not JSON); rejects with an Error whose message is the server's
// `error` text, or "Request failed (status)" when it gave none.
export function api(path, method = "GET", body) {
  const call = send(path, method, body);
  return method === "GET" ? call : pending(call);
}

// Counts a change on its way (a call, or a save still waiting its turn) among
// those flush waits for, and gives it back.
export function pending(call) {
  pendingWrites.add(call);
  const done = () => pendingWrites.delete(call);
  call.then(done, done);
  return call;
}

// Changes sent to the program and not answered yet; flush waits for them.
const pendingWrites = new Set();
const flushLimitMs = 2000;

// Resolves once every change the page has sent is answered, or after about
// two seconds, whichever comes first. The quit button and the desktop window
// call it before the page goes away, so no change is cut off on its way.
export function flush() {
  const all = Promise.allSettled([...pendingWrites]);
  const limit = new Promise((resolve) => setTimeout(resolve, flushLimitMs));
  return Promise.race([all, limit]).then(() => undefined);
}
// The page's one global name: the desktop window calls it by this name when
// the window closes (the browser tests too).
window.pemberloxFlush = flush;

async function send(path, method, body) {
  const init = { method, headers: { "X-Token": token }, cache: "no-store" };
  if (body !== undefined) {
    init.headers["Content-Type"] = "application/json";
    init.body = JSON.stringify(body);
  }
  const res = await fetch("/api" + path, init);
  let data = null;
  try {
    const text = await res.text();
    data = text ? JSON.parse(text) : null;
  } catch {
    data = null;
  }
  if (res.status < 200 || res.status > 299) {
    const msg = data && typeof data.error === "string" && data.error ? data.error : "Request failed (" + res.status + ")";
    throw new Error(msg);
  }
  return data;
}
