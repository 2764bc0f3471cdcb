// The sidebar's meter of the SerpApi searches left this month.

import { state } from "./state.js";
import { api } from "./api.js";
import { $ } from "./dom.js";
import { num } from "./page.js";

const METER_LOW = 15;  // percent left below which the meter turns red

// The sidebar's count of SerpApi searches left. `fresh` asks SerpApi now
// rather than the program's short cache; only then does a failure reach the
// caller.
export async function readMeter(fresh) {
  const meter = $("meter");
  meter.hidden = !state.settings.hasKey;
  if (!state.settings.hasKey) return null;
  let usage;
  try {
    usage = await api("/usage" + (fresh ? "?fresh=1" : ""));
  } catch (err) {
    if (fresh) throw err;
    return null;
  }
  const left = Number(usage.left) || 0;
  const total = Number(usage.total) || 0;
  const pct = total > 0 ? Math.max(0, Math.min(100, (100 * left) / total)) : 0;
  $("meterLeft").textContent = num(left);
  $("meterFill").style.width = pct + "%";
  meter.classList.toggle("low", pct < METER_LOW);
  $("meterNote").textContent = total > 0 ? "left of " + num(total) + " this month" : "left this month";
  return usage;
}
