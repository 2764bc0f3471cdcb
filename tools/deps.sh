# Installs the Debian packages Pemberlox needs that are missing; quiet when
# everything is there. Sourced by run.sh and test.sh; "$@" names the package
# groups wanted: build (always), test, browser (the page's tests in Chromium),
# clang (the second compiler, which makes the sanitizer build).
deps_build=(g++ cmake make pkg-config ca-certificates xdg-utils
  libcurl4-openssl-dev libre2-dev libfmt-dev libsodium-dev libcpp-httplib-dev
  liburiparser-dev rapidjson-dev libglib2.0-dev libgtk-3-dev libwebkit2gtk-4.1-dev librsvg2-bin)
# python3 and libreoffice-calc-nogui: exports read back as other programs read them.
# The window tests run on a display of their own: Xvfb, a window manager that
# honours size hints and minimising (openbox), a session bus, and the X tools
# that look at and drive windows from outside.
deps_test=(libgtest-dev libgmock-dev libbenchmark-dev iproute2 python3
  libreoffice-calc-nogui xvfb xauth openbox dbus dbus-x11 xdotool x11-utils desktop-file-utils)
deps_browser=(chromium nodejs npm)
deps_clang=(clang-19 libclang-rt-19-dev clang-tidy-19 clang-format-19)

install_missing() {
  local wanted=("${deps_build[@]}") missing=() p
  for group in "$@"; do
    case "$group" in
      test) wanted+=("${deps_test[@]}") ;;
      browser) wanted+=("${deps_browser[@]}") ;;
      clang) wanted+=("${deps_clang[@]}") ;;
    esac
  done
  for p in "${wanted[@]}"; do
    # npm comes with a nodejs that is not Debian's own; either will do.
    [ "$p" = npm ] && command -v npm >/dev/null && continue
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  echo "Installing: ${missing[*]}"
  "${sudo[@]}" apt-get update -qq
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
    "${missing[@]}" >/dev/null
}
