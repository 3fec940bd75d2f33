#!/usr/bin/env bash
# The Debian package as `make package` makes it with CPack: its name and version, the
# dependencies dpkg-shlibdeps found in the binaries, its files, and a recorder that runs from it.
bin=${1:?usage: package_test.sh BIN_DIR}
source "$(dirname "$0")/check_lib.sh"
need cpack dpkg-deb dpkg-shlibdeps file
build=$(dirname "$bin")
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
for want in usr/bin/karvellon-capture usr/bin/karvellon-draw usr/lib/karvellon/karvellon-video.so \
  usr/share/man/man1/karvellon-capture.1.gz usr/share/man/man1/karvellon-draw.1.gz \
  usr/share/doc/karvellon/README.md usr/share/doc/karvellon/LICENSE-terminus.txt; do
  grep -qx "\./$want" <<<"$files" || fail "the package lacks /$want"
done
if [[ -x $bin/karvellon ]]; then
  for want in usr/bin/karvellon usr/share/man/man1/karvellon.1.gz \
    usr/share/applications/karvellon.desktop usr/share/icons/hicolor/64x64/apps/karvellon.png; do
    grep -qx "\./$want" <<<"$files" || fail "the package lacks /$want"
  done
fi

dpkg-deb -x "$deb" "$work/root"
changes=$(zcat "$work/root/usr/share/doc/karvellon/changelog.gz" 2>/dev/null | head -n1)
[[ $changes == "karvellon ($version) "* ]] || fail "the changelog's last entry is '$changes', not $version"
got=$("$work/root/usr/bin/karvellon-capture" --version 2>&1) || fail "packaged karvellon-capture: $got"
[[ $got == "karvellon-capture $version" ]] || fail "packaged karvellon-capture --version: $got"

verdict
