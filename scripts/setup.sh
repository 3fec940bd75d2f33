#!/usr/bin/env bash
# Installs the Debian packages of the named lists, and only those missing.
#   scripts/setup.sh run            what building and running the programs needs
#   scripts/setup.sh run test       ... plus what the tests need
#   scripts/setup.sh run package    ... plus what `make package` needs
#   scripts/setup.sh web            what `make web` (the show as a web page) needs
set -euo pipefail

# Building and running the three programs.
run_packages=(
  build-essential cmake ninja-build pkg-config
  libsdl2-dev libx11-dev libspng-dev libgif-dev libsndfile1-dev libcli11-dev
  libavformat-dev libavcodec-dev libswscale-dev libswresample-dev libavutil-dev
)

# Building a Debian package: dpkg-shlibdeps works out its dependencies, `file` finds the binaries.
package_packages=(
  dpkg-dev file
)

# The web pages: Emscripten and the C++ build tools, Node (the bundler, the gallery); dpkg-dev
# unpacks the Debian sources of the
# libraries the pages compile themselves (scripts/debian_source.sh).
web_packages=(
  emscripten cmake ninja-build python3 dpkg-dev nodejs
)

# The tests, the fuzz run and the benchmarks (the package checks among them: lintian,
# hardening-check from devscripts, appstreamcli).
test_packages=(
  clang libclang-rt-14-dev clang-format-14
  libgtest-dev libgmock-dev libbenchmark-dev valgrind
  xvfb xauth xdotool x11-apps x11-utils x11-xserver-utils imagemagick sox ffmpeg
  libxfixes-dev libxss-dev openbox
  desktop-file-utils mandoc lintian devscripts appstream strace time
  chromium nodejs
  "${package_packages[@]}"
)

lists=("$@")
[[ ${#lists[@]} -gt 0 ]] || lists=(run)

wanted=()
for list in "${lists[@]}"; do
  case "$list" in
    run) wanted+=("${run_packages[@]}") ;;
    test) wanted+=("${test_packages[@]}") ;;
    package) wanted+=("${package_packages[@]}") ;;
    web) wanted+=("${web_packages[@]}") ;;
    *) echo "setup: no package list named '$list' (run, test, package, web)" >&2; exit 2 ;;
  esac
done

# The browser tests' driver comes through npm; some Node.js packages bring it along.
for list in "${lists[@]}"; do
  [[ $list == test ]] && ! command -v npm >/dev/null && wanted+=(npm)
done

missing=()
declare -A seen=()
for p in "${wanted[@]}"; do
  [[ -z "${seen[$p]:-}" ]] || continue
  seen[$p]=1
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "setup: installing ${missing[*]}"
sudo=()
if [[ $(id -u) -ne 0 ]]; then
  command -v sudo >/dev/null || { echo "setup: need root (or sudo) to install: ${missing[*]}" >&2; exit 1; }
  sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
