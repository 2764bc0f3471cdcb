#!/usr/bin/env bash
# Start-up of the program's own window: the time from starting the program to
# the interface drawn in its window, and the memory (RSS) with the window open
# and a lead list of 10,000 leads, of the program alone and with the web
# engine's processes. Runs on a display of its own (Xvfb, openbox, a session
# bus) and prints the figures with the machine's load, which they depend on.
#
#   bash bench/window_bench.sh [build folder] [runs]
#
# Goals: interface drawn within 1.5 s; the program under 300 MB.
set -euo pipefail
build=${1:-build}
runs=${2:-3}
program=$(realpath "$build/pemberlox")
work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 1 -screen 0 1600x1000x24 -nolisten tcp >"$work/display" 2>/dev/null &
pids+=($!)
for _ in $(seq 1 600); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=:$(head -1 "$work/display")
dbus-daemon --session --nofork --nosyslog --print-address=1 >"$work/bus" 2>/dev/null &
pids+=($!)
for _ in $(seq 1 600); do [ -s "$work/bus" ] && break; sleep 0.1; done
export DBUS_SESSION_BUS_ADDRESS=$(head -1 "$work/bus")
openbox --sm-disable >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 1 600); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
  sleep 0.1
done

# A lead list of 10,000 leads in the data file's own format.
mkdir -p "$work/data"
python3 - "$work/data/leads.json" <<'PY'
import json, random, sys
random.seed(7)
trades = ["Plumbing", "Cleaning", "Roofing", "Electric", "Landscaping", "Bakery", "Dental"]
cities = ["Honolulu", "Hilo", "Kailua", "Pearl City", "Waipahu", "Kaneohe"]
statuses = ["New", "Contacted", "Replied", "Demo booked", "Trial", "Customer", "Not interested"]
leads = []
for i in range(10000):
    trade = random.choice(trades)
    name = f"{random.choice(['Aloha', 'Island', 'Pacific', 'Maui', 'Rainbow'])} {trade} {i}"
    host = name.lower().replace(" ", "") + ".com"
    leads.append({
        "id": f"{random.getrandbits(64):016x}",
        "name": name, "category": trade,
        "address": f"{random.randint(1, 9999)} King St, {random.choice(cities)}, HI 968{random.randint(10, 99)}",
        "phone": f"(808) {random.randint(200, 999)}-{random.randint(0, 9999):04d}",
        "website": f"https://www.{host}/",
        "emails": [f"info@{host}"] if i % 3 else [],
        "socials": {"facebook": f"https://www.facebook.com/{host[:-4]}"} if i % 2 else {},
        "rating": random.randint(30, 50) / 10, "reviews": random.randint(0, 2400),
        "mapsUrl": f"https://www.openstreetmap.org/node/{random.randint(10**8, 10**9)}",
        "lat": 21.3, "lng": -157.85, "source": "osm",
        "placeId": "", "cid": "", "osmId": f"node/{random.randint(10**8, 10**9)}",
        "query": f"{trade.lower()} in Honolulu",
        "foundAt": "2026-01-05T10:00:00.123456789-10:00",
        "status": random.choice(statuses), "notes": "Called once; asked to write." if i % 5 == 0 else "",
        "updatedAt": "2026-01-06T09:30:00-10:00", "enriched": True,
        "contactName": "Keoni Kahale" if i % 4 == 0 else "", "contactTitle": "Owner" if i % 4 == 0 else "",
        "contactSource": f"https://www.{host}/about" if i % 4 == 0 else "",
        "contactConfidence": "high" if i % 4 == 0 else "",
    })
json.dump({"version": 1, "leads": leads, "blocked": None, "searches": {}}, open(sys.argv[1], "w"))
PY

cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat" 2>/dev/null || echo 0; }
rss_kb() { awk '/^VmRSS/ {print $2}' "/proc/$1/status" 2>/dev/null || echo 0; }
# Proportional set size: shared library pages counted once across processes.
pss_kb() { awk '/^Pss:/ {print $2}' "/proc/$1/smaps_rollup" 2>/dev/null || echo 0; }
descendants() {
  local kids
  kids=$(pgrep -P "$1" || true)
  for k in $kids; do echo "$k"; descendants "$k"; done
}

echo "load average: $(cut -d' ' -f1-3 /proc/loadavg), cores: $(nproc)"
# CPU time is what the start-up costs on a machine with nothing else to do;
# the time to drawn also holds the waits for a busy machine's cores.
printf "%-4s %10s %16s %18s %26s %26s\n" run "drawn (s)" "CPU to drawn (s)" \
  "program RSS (MB)" "with web engine RSS (MB)" "with web engine PSS (MB)"
for run in $(seq 1 "$runs"); do
  events=$work/events-$run
  start=$(date +%s.%N)
  HOME=$work XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/share \
    PEMBERLOX_WINDOW_EVENTS=$events "$program" -port 0 -data "$work/data" >/dev/null 2>&1 &
  pid=$!
  for _ in $(seq 1 12000); do [ -s "$events" ] && break; sleep 0.005; done
  drawn=$(echo "$(date +%s.%N) - $start" | bc)
  ticks=$(cpu_ticks $pid)
  for k in $(descendants $pid); do ticks=$((ticks + $(cpu_ticks "$k"))); done
  sleep 2  # let the page settle before reading memory
  main=$(rss_kb $pid)
  total=$main
  pss=$(pss_kb $pid)
  for k in $(descendants $pid); do
    total=$((total + $(rss_kb "$k")))
    pss=$((pss + $(pss_kb "$k")))
  done
  printf "%-4s %10.2f %16.2f %18.1f %26.1f %26.1f\n" "$run" "$drawn" \
    "$(echo "$ticks/$(getconf CLK_TCK)" | bc -l)" "$(echo "$main/1024" | bc -l)" \
    "$(echo "$total/1024" | bc -l)" "$(echo "$pss/1024" | bc -l)"
  kill -TERM $pid
  wait $pid || true
done
# The same list served without a window, for comparison.
HOME=$work XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/share \
  "$program" -no-window -port 0 -data "$work/data" >"$work/headless" 2>/dev/null &
pid=$!
for _ in $(seq 1 6000); do [ -s "$work/headless" ] && break; sleep 0.005; done
printf "headless, no window: %.1f MB\n" "$(echo "$(rss_kb $pid)/1024" | bc -l)"
kill -TERM $pid
wait $pid || true
echo "goals: drawn < 1.5 s, program < 300 MB"
