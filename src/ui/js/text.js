// The text rules the page shares with the program: its white space, host names
// and cities of addresses, a template's blanks, the contact's confidence and
// the filling of a template's placeholders. They touch no page.

import { lowerCase } from "./lower_case.js";

// White space as the program counts it: ASCII blanks and line breaks and the
// Unicode spaces that copied names bring along.
export const WS = "\\t-\\r \\u0085\\u00a0\\u1680\\u2000-\\u200a\\u2028\\u2029\\u202f\\u205f\\u3000";
const TRIM_RE = new RegExp("^[" + WS + "]+|[" + WS + "]+$", "gu");
const WORD_RE = new RegExp("^[^" + WS + "]*", "u");
export const trimSpace = (s) => String(s || "").replace(TRIM_RE, "");

export function hostOf(address) {
  const a = String(address || "");
  try {
    const u = new URL(a.includes("://") ? a : "https://" + a);
    if (!u.hostname) return a;
    return u.hostname.replace(/^www\./, "");
  } catch {
    return a;
  }
}

// The city part of a postal address: the last comma-separated part that is
// not a state code (with an optional ZIP), a ZIP or the country.
const NOT_CITY = [/^[A-Za-z]{2}[\t\n\f\r ]*\d{0,5}(-\d{4})?$/, /^\d{5}/, /^(usa|united states)$/iu];
export function cityOf(address) {
  let city = "";
  for (const raw of String(address || "").split(",")) {
    const part = trimSpace(raw);
    if (part && !NOT_CITY.some((re) => re.test(part))) city = part;
  }
  return city;
}

const BLANK_RE = /\[[^\[\]\n]{1,200}\]/gu;

// The distinct blanks of a template, in order of first appearance.
export function templateBlanks(tpl) {
  const seen = new Set();
  for (const m of ((tpl.subject || "") + "\n" + (tpl.body || "")).matchAll(BLANK_RE)) seen.add(m[0]);
  return [...seen];
}

// The contact's confidence as the program normalises it.
export function confidenceOf(lead) {
  if (!trimSpace(lead.contactName)) return "";
  if (lead.contactConfidence === "high" || lead.contactConfidence === "low") return lead.contactConfidence;
  return lead.contactSource === "manual" || trimSpace(lead.contactTitle) ? "high" : "low";
}

// Lower case by the same generated table the program fills drafts with
// (lower_case.js), so a preview and an export agree on every character.
function lowerText(s) {
  return lowerCase(String(s || ""));
}

const PLACEHOLDER_RE = /\{(first_name|business|category|city)\}/g;

// The four placeholders filled for a lead in one left-to-right pass; the
// values go in literally and are not scanned again.
export function fill(text, lead) {
  const values = {
    first_name: (confidenceOf(lead) === "high" && trimSpace(lead.contactName).match(WORD_RE)[0]) || "there",
    business: lead.name || "",
    category: lowerText(lead.category) || "business",
    city: cityOf(lead.address) || "your area",
  };
  return String(text || "").replace(PLACEHOLDER_RE, (_, key) => values[key]);
}
