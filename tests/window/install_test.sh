#!/usr/bin/env bash
# Installs the build into a folder of its own and checks what desktops look
# for: the program, its two modules, the desktop entry (valid, naming the
# installed program) and the icon at every size; then that the installed
# program finds its modules in the library folder.
set -uo pipefail
build=$1
prefix=$build/install-test
rm -rf "$prefix"
fail=0
bad() { echo "FAIL: $*"; fail=1; }

cmake --install "$build" --prefix "$prefix" >/dev/null || { echo "FAIL: install"; exit 1; }

entry=$prefix/share/applications/com.pemberlox.Pemberlox.desktop
for f in bin/pemberlox lib/pemberlox/libpemberlox-gtk.so lib/pemberlox/libpemberlox-window.so \
  share/applications/com.pemberlox.Pemberlox.desktop \
  share/icons/hicolor/scalable/apps/com.pemberlox.Pemberlox.svg; do
  [ -f "$prefix/$f" ] || bad "$f not installed"
done
for size in 16 24 32 48 64 128 256; do
  png=$prefix/share/icons/hicolor/${size}x${size}/apps/com.pemberlox.Pemberlox.png
  if [ ! -f "$png" ]; then bad "$png not installed"; continue; fi
  # The PNG header's width and height, big-endian at bytes 16 and 20.
  read -r w h < <(od -An -tu1 -j16 -N8 "$png" | awk '{print $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8}')
  [ "$w" = "$size" ] && [ "$h" = "$size" ] || bad "$png is ${w}x${h}"
done

grep -qx "Exec=$prefix/bin/pemberlox" "$entry" || bad "Exec does not name the installed program"
grep -qx "Icon=com.pemberlox.Pemberlox" "$entry" || bad "Icon is not the installed icon's name"
grep -qx "StartupWMClass=com.pemberlox.Pemberlox" "$entry" || bad "StartupWMClass is not the window's class"
if command -v desktop-file-validate >/dev/null; then
  out=$(desktop-file-validate "$entry" 2>&1) || bad "desktop-file-validate: $out"
else
  echo "desktop-file-validate is not installed: the entry's format is not checked"
fi

# A display nobody serves: the installed program loads its GTK module from
# lib/pemberlox, which then says it cannot open the display. A module not
# found would say so in the loader's words instead.
home=$(mktemp -d)
HOME=$home XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/share DISPLAY=:97531 \
  DBUS_SESSION_BUS_ADDRESS= "$prefix/bin/pemberlox" -port 0 -data "$home/data" \
  >"$home/out" 2>"$home/err" &
pid=$!
for _ in $(seq 1 200); do
  grep -q "Pemberlox can't open its own window" "$home/err" && break
  sleep 0.1
done
grep -q "can't open the display :97531" "$home/err" || bad "installed modules not found: $(cat "$home/err")"
kill -TERM $pid
wait $pid
status=$?
[ $status -eq 0 ] || bad "ended with $status after TERM"
rm -rf "$home" "$prefix"

[ $fail -eq 0 ] && echo "1 passed, 0 failed" || echo "0 passed, 1 failed"
exit $fail
