// The page's lower case: Unicode's simple mapping, code point by code point,
// looked up in the generated table of lower_case_table.js, which the program's
// own table is generated with, so a preview and an export lower alike.

import { LOWER_CASE_RUNS } from "./lower_case_table.js";

// The simple lower-case mapping of code point `cp` (`cp` itself when it has none).
function lowerCodePoint(cp) {
  let lo = 0;
  let hi = LOWER_CASE_RUNS.length / 4;
  while (lo < hi) {  // the first run that starts after cp
    const mid = (lo + hi) >> 1;
    if (LOWER_CASE_RUNS[mid * 4] <= cp) lo = mid + 1;
    else hi = mid;
  }
  if (lo === 0) return cp;
  const at = (lo - 1) * 4;
  const first = LOWER_CASE_RUNS[at];
  if (cp > LOWER_CASE_RUNS[at + 1] || (cp - first) % LOWER_CASE_RUNS[at + 3] !== 0) return cp;
  return cp + LOWER_CASE_RUNS[at + 2];
}

// `s` with every code point lowered on its own, the way the program lowers text;
// a lone surrogate stays as it is.
export function lowerCase(s) {
  let out = "";
  for (const ch of s) {
    const cp = ch.codePointAt(0);
    const lower = lowerCodePoint(cp);
    out += lower === cp ? ch : String.fromCodePoint(lower);
  }
  return out;
}
