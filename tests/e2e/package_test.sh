#!/usr/bin/env bash
# The Debian package as `make package` makes it with CPack: its name and version, the
# dependencies dpkg-shlibdeps found in the binaries, its files, a recorder that runs from it,
# its copyright file, and what Debian's own checks say of it: lintian, hardening-check and the
# AppStream validator.
# KARVELLON_PACKAGE_BUILD names the build to package (make test gives its release build, the
# one `make package` packages); without it, the build of BIN_DIR.
bin=${1:?usage: package_test.sh BIN_DIR}
source "$(dirname "$0")/check_lib.sh"
need cpack dpkg-deb dpkg-shlibdeps file lintian hardening-check appstreamcli readelf objdump
build=${KARVELLON_PACKAGE_BUILD:-$(dirname "$bin")}
bin=$build/bin
sources=$(cd "$(dirname "$0")/../.." && pwd)
export ASAN_OPTIONS=detect_leaks=0

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; echo "FAIL: cpack"; exit 1; }
version=$("$bin/karvellon-capture" --version) || { echo "FAIL: karvellon-capture --version"; exit 1; }
version=${version##* }
debs=("$work"/out/*.deb)
[[ ${#debs[@]} -eq 1 && -s ${debs[0]} ]] || { echo "FAIL: cpack made ${debs[*]}"; exit 1; }
deb=${debs[0]}
arch=$(dpkg --print-architecture)
[[ $(basename "$deb") == "karvellon_${version}_${arch}.deb" ]] || fail "package file $(basename "$deb")"
[[ $(dpkg-deb -f "$deb" Package) == karvellon ]] || fail "Package: $(dpkg-deb -f "$deb" Package)"
[[ $(dpkg-deb -f "$deb" Version) == "$version" ]] || fail "Version: $(dpkg-deb -f "$deb" Version)"

# The libraries the programs link, as shlibdeps names their packages.
depends=$(dpkg-deb -f "$deb" Depends)
wanted=(libc6 libstdc++6 libspng0 libgif7 libsndfile1)
[[ -x $bin/karvellon ]] && wanted+=(libsdl2-2.0-0)
for package in "${wanted[@]}"; do
  grep -qE "(^|, )${package//+/\\+}( \(|,|$)" <<<"$depends" || fail "Depends lacks $package: $depends"
done
# The video module's FFmpeg libraries, whatever their packages' version in the name.
for package in libavformat libavcodec libswresample libavutil; do
  grep -qE "(^|, )${package}[0-9]+( \(|,|$)" <<<"$depends" || fail "Depends lacks $package: $depends"
done

# The same files as an install puts under the prefix, under /usr.
files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $NF }' | sort)
for want in usr/bin/karvellon-capture usr/bin/karvellon-draw usr/lib/karvellon/modules/karvellon-video.so \
  usr/share/man/man1/karvellon-capture.1.gz usr/share/man/man1/karvellon-draw.1.gz \
  usr/share/doc/karvellon/README.md usr/share/doc/karvellon/LICENSE-terminus.txt \
  usr/share/doc/karvellon/copyright; do
  grep -qx "\./$want" <<<"$files" || fail "the package lacks /$want"
done
if [[ -x $bin/karvellon ]]; then
  for want in usr/bin/karvellon usr/share/man/man1/karvellon.1.gz \
    usr/share/applications/karvellon.desktop usr/share/icons/hicolor/64x64/apps/karvellon.png \
    usr/share/metainfo/karvellon.boardgame.titlescreen.metainfo.xml \
    usr/lib/systemd/system/karvellon-kiosk.service usr/lib/sysusers.d/karvellon.conf \
    usr/share/xscreensaver/config/karvellon.xml; do
    grep -qx "\./$want" <<<"$files" || fail "the package lacks /$want"
  done
  link=$(dpkg-deb -c "$deb" | awk '$NF == "../../bin/karvellon" { print $(NF - 2) }')
  [[ $link == ./usr/libexec/xscreensaver/karvellon ]] ||
    fail "no link to the window program where xscreensaver finds its hacks: '$link'"
fi
# The web pages, and the studio's menu entry, when the build has them (make test builds them).
if [[ -s $sources/build/web/draw.html ]]; then
  for want in usr/share/karvellon/web/index.html usr/share/karvellon/web/draw.html \
    usr/share/karvellon/web/karvellon.js usr/share/applications/karvellon-studio.desktop; do
    grep -qx "\./$want" <<<"$files" || fail "the package lacks /$want"
  done
else
  echo "web pages left out: $sources/build/web holds none"
fi
# What the kiosk, the screen saver and the studio need, named; and no placeholder address.
suggests=$(dpkg-deb -f "$deb" Suggests)
for package in xinit xserver-xorg xscreensaver; do
  grep -qE "(^|, )$package(,|$| )" <<<"$suggests" || fail "Suggests lacks $package: $suggests"
done
grep -qE "(^|, )xdg-utils(,|$| )" <<<"$depends" || fail "Depends lacks xdg-utils: $depends"
description=$(dpkg-deb -f "$deb" Description)
grep -qw video <<<"$description" || fail "the description does not name video: $description"

dpkg-deb -x "$deb" "$work/root"
placeholders=$(grep -rlE 'karvellon\.example\.org|org\.example\.karvellon' "$work/root" 2>/dev/null)
[[ -z $placeholders ]] || fail "placeholder addresses in $placeholders"

# The kiosk's unit: xinit with the installed window program full screen in a loop on a bare X
# server that takes no network clients, as the kiosk's own user (never root), started at
# boot only once enabled: the package enables nothing.
unit=$work/root/usr/lib/systemd/system/karvellon-kiosk.service
if [[ -x $bin/karvellon ]]; then
  field() { sed -n "s/^$1=//p" "$unit"; }
  [[ $(field ExecStart) == "/usr/bin/xinit /usr/bin/karvellon --full-screen --loop -- :0 vt7 "* ]] ||
    fail "the kiosk starts: $(field ExecStart)"
  [[ $(field ExecStart) == *" -nolisten tcp"* ]] || fail "the kiosk's X server listens on TCP"
  [[ $(field User) == karvellon ]] || fail "the kiosk runs as '$(field User)'"
  [[ $(field WantedBy) == graphical.target ]] || fail "the kiosk is wanted by '$(field WantedBy)'"
  grep -qx 'u karvellon - .* /usr/sbin/nologin' "$work/root/usr/lib/sysusers.d/karvellon.conf" ||
    fail "sysusers.d makes no login-less user karvellon"
  [[ ! -e $work/root/etc/systemd ]] || fail "the package enables a unit"
  control=$work/control
  dpkg-deb -e "$deb" "$control"
  ! grep -qE 'systemctl|deb-systemd' "$control"/* || fail "a maintainer script starts or enables a unit"
  # The screen saver's entry: xscreensaver's form, naming the root window.
  saver=$work/root/usr/share/xscreensaver/config/karvellon.xml
  python3 -c 'import sys, xml.etree.ElementTree as t; r = t.parse(sys.argv[1]).getroot()
assert r.tag == "screensaver" and r.get("name") == "karvellon", r.attrib
assert "--root" in r.find("command").get("arg").split()' "$saver" 2>"$work/saver" ||
    fail "the screen saver's entry: $(cat "$work/saver")"
  # The menu entry's actions.
  entry=$work/root/usr/share/applications/karvellon.desktop
  for action in "Full screen|karvellon --full-screen" "Attract loop|karvellon --full-screen --loop"; do
    IFS='|' read -r name exec <<<"$action"
    grep -qx "Name=$name" "$entry" && grep -qx "Exec=$exec" "$entry" ||
      fail "the menu entry lacks the action $name ($exec)"
  done
fi
studio=$work/root/usr/share/applications/karvellon-studio.desktop
if [[ -e $studio ]]; then
  grep -qx 'Name=KARVELLON macro studio' "$studio" || fail "the studio's entry is not named"
  grep -qx 'Exec=xdg-open /usr/share/karvellon/web/draw.html' "$studio" ||
    fail "the studio's entry opens $(sed -n 's/^Exec=//p' "$studio")"
  desktop-file-validate "$studio" >"$work/studio" 2>&1 || fail "the studio's entry: $(cat "$work/studio")"
fi
changes=$(zcat "$work/root/usr/share/doc/karvellon/changelog.gz" 2>/dev/null | head -n1)
[[ $changes == "karvellon ($version) "* ]] || fail "the changelog's last entry is '$changes', not $version"
got=$("$work/root/usr/bin/karvellon-capture" --version 2>&1) || fail "packaged karvellon-capture: $got"
[[ $got == "karvellon-capture $version" ]] || fail "packaged karvellon-capture --version: $got"

# The copyright file in Debian's machine-readable form: the project under the MIT licence
# (Debian's short name Expat) with LICENSE's own words, the console font under its own.
copyright=$work/root/usr/share/doc/karvellon/copyright
[[ $(head -n1 "$copyright") == "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ]] ||
  fail "the copyright file is not in the machine-readable format: $(head -n1 "$copyright")"
# Field "Files: *" and its paragraph; the holder as LICENSE names it.
holder=$(sed -n 's/^Copyright (c) //p' "$sources/LICENSE")
[[ $holder == "2026 The KARVELLON developers" ]] || fail "LICENSE names '$holder'"
paragraph() { awk -v first="$1" '$0 == first { on = 1 } on && /^$/ { exit } on' "$copyright"; }
grep -qx "Copyright: $holder" <<<"$(paragraph 'Files: *')" || fail "Files: * is not $holder's"
grep -qx "License: Expat" <<<"$(paragraph 'Files: *')" || fail "Files: * is not under Expat (MIT)"
font=$(paragraph 'Files: src/machine/font8x16.cpp')
grep -qx "License: OFL-1.1" <<<"$font" || fail "the font's paragraph names no OFL-1.1: $font"
# The licence texts (the paragraphs that open with "License:"), field lines unfolded, word for
# word as the sources hold them.
license_text() {
  awk -v name="License: $1" 'blank && $0 == name { on = 1; next } on && /^[^ ]/ { exit }
    on { sub(/^ /, ""); if ($0 == ".") $0 = ""; print } { blank = ($0 == "") }' "$copyright"
}
[[ $(license_text Expat) == "$(sed '1,/^Copyright (c)/d' "$sources/LICENSE" | sed '/./,$!d')" ]] ||
  fail "the Expat text is not LICENSE's permission notice"
[[ $(license_text OFL-1.1 | tr -s ' \n') == "$(sed 's/[ \t]*$//' "$sources/tools/font/LICENSE-terminus.txt" | tr -s ' \n')" ]] ||
  fail "the OFL-1.1 text is not the font's LICENSE-terminus.txt"

# lintian, pedantic: no errors and no warnings (information tags are listed, not failed).
lintian --pedantic --display-info "$deb" >"$work/lintian" 2>"$work/lintian.err"
echo "lintian --pedantic:"
sed 's/^/  /' "$work/lintian"
bad=$(grep -E '^[EW]: ' "$work/lintian")
[[ -z $bad ]] || fail "lintian: $bad"
grep -qv 'root privileges' "$work/lintian.err" && fail "lintian: $(cat "$work/lintian.err")"

hardened=$(sed -n 's/^KARVELLON_HARDEN:BOOL=//p' "$build/CMakeCache.txt")
# The video module is compiled fortified as the programs are (hardening-check can find no
# checked call in it: its calls are all proven safe or of sizes unknown).
if [[ -s $build/build.ninja ]]; then
  flags=$(awk '/^build CMakeFiles\/karvellon_video_objects\.dir\/.*video_writer\.cpp\.o:/ { on = 1 }
    on && /^  FLAGS = / { print; exit }' "$build/build.ninja")
  [[ $hardened != ON || $flags == *-D_FORTIFY_SOURCE=* ]] || fail "the video module is compiled without -D_FORTIFY_SOURCE: $flags"
fi

# hardening-check: not one "no" for any program. Where the C library's own start files carry
# no control-flow property (Debian 12's do not), the linker cannot give the program one, and
# every program of the release says "no" there; then the program's code must still carry the
# branch-target marks -fcf-protection puts at every function it compiled.
start_files=$(${CXX:-c++} -print-file-name=Scrt1.o)
start_files_marked=1
readelf -n "$start_files" 2>/dev/null | grep -q 'x86 feature: IBT' || start_files_marked=0
[[ $hardened == ON ]] ||
  echo "hardening-check left out: $build is not a hardened build (make test packages build/release)"
for program in "$work"/root/usr/bin/*; do
  [[ $hardened == ON ]] || break
  name=$(basename "$program")
  report=$(hardening-check "$program" 2>&1)
  echo "$report"
  while IFS= read -r line; do
    [[ $line == *": no"* ]] || continue
    if [[ $line == " Control flow integrity: no"* && $start_files_marked == 0 && $(uname -m) == x86_64 ]]; then
      marks=$(objdump -d "$program" | grep -c 'endbr64')
      ((marks > 100)) || fail "$name: $line, and only $marks branch-target marks in its code"
      continue
    fi
    fail "$name: $line"
  done <<<"$report"
done

# The software centres' entry: valid, and naming the desktop entry the package carries.
metainfo=("$work"/root/usr/share/metainfo/*.metainfo.xml)
if [[ -x $bin/karvellon ]]; then
  [[ -s ${metainfo[0]} ]] || fail "no AppStream metainfo in the package"
  appstreamcli validate --no-net --pedantic "${metainfo[@]}" >"$work/appstream" 2>&1 ||
    fail "appstreamcli validate: $(cat "$work/appstream")"
  echo "appstreamcli validate --no-net --pedantic: $(tail -n1 "$work/appstream")"
  id=$(sed -n 's:.*<id>\(.*\)</id>.*:\1:p' "${metainfo[0]}")
  [[ $(basename "${metainfo[0]}") == "$id.metainfo.xml" ]] || fail "metainfo file named apart from its id $id"
  desktop=$(sed -n 's:.*<launchable type="desktop-id">\(.*\)</launchable>.*:\1:p' "${metainfo[0]}")
  [[ -s $work/root/usr/share/applications/$desktop ]] || fail "the metainfo names $desktop, not in the package"
  grep -q "<release version=\"$version\"" "${metainfo[0]}" || fail "the metainfo's release is not $version"
fi

verdict
