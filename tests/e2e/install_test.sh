#!/usr/bin/env bash
# cmake --install into a temporary DESTDIR: every file in its place, the installed recorder runs
# from there (its video module too), the desktop entry is valid, the icons are PNGs of their
# sizes.
bin=${1:?usage: install_test.sh BIN_DIR}
source "$(dirname "$0")/check_lib.sh"
need desktop-file-validate identify
build=$(dirname "$bin")

root=$work/root
prefix=/opt/karvellon-test
DESTDIR=$root cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 ||
  { cat "$work/install.log"; echo "FAIL: cmake --install"; exit 1; }
top=$root$prefix
# The system's libraries leak in ways only sanitizer builds notice; not this test's business.
export ASAN_OPTIONS=detect_leaks=0

programs=(karvellon-capture karvellon-draw)
[[ -x $bin/karvellon ]] && programs+=(karvellon)
for p in "${programs[@]}"; do
  [[ -x $top/bin/$p ]] || fail "bin/$p is not installed"
  [[ -s $top/share/man/man1/$p.1.gz ]] || fail "share/man/man1/$p.1.gz is not installed"
  version=$("$top/bin/$p" --version 2>&1) || fail "$p --version: exit status $?"
  [[ $version =~ ^$p\ [0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "$p --version printed '$version'"
done

for doc in README.md LICENSE-terminus.txt copyright docs/macro-language.md docs/stroke-font.md \
  docs/draw-tool.md docs/trace.md; do
  [[ -s $top/share/doc/karvellon/$doc ]] || fail "share/doc/karvellon/$doc is not installed"
done

# The menu entry and its icons come with the window program.
entry=$top/share/applications/karvellon.desktop
if [[ ! -x $bin/karvellon ]]; then
  [[ ! -e $entry ]] || fail "a menu entry without the window program"
elif [[ -s $entry ]]; then
  desktop-file-validate "$entry" >"$work/validate" 2>&1 || fail "desktop entry: $(cat "$work/validate")"
  grep -qx 'Exec=karvellon' "$entry" || fail "the desktop entry does not start karvellon"
  grep -qx 'Icon=karvellon' "$entry" || fail "the desktop entry does not name the icon"
  icons=0
  for png in "$top"/share/icons/hicolor/*/apps/karvellon.png; do
    [[ -e $png ]] || continue
    icons=$((icons + 1))
    folder=$(basename "$(dirname "$(dirname "$png")")")
    got=$(identify -format '%wx%h %[channels]' "$png" 2>&1) || { fail "$png: $got"; continue; }
    [[ $got == "$folder srgba" ]] || fail "icon in $folder is '$got', want '$folder srgba'"
  done
  ((icons >= 3)) || fail "only $icons icon sizes installed"
else
  fail "share/applications/karvellon.desktop is not installed"
fi

# The files that name installed paths name this prefix's: the kiosk's window program, the
# studio's page, the screen saver's link to the window program.
if [[ -x $bin/karvellon ]]; then
  grep -qx "ExecStart=/usr/bin/xinit $prefix/bin/karvellon --full-screen --loop -- .*" \
    "$top/lib/systemd/system/karvellon-kiosk.service" || fail "the kiosk's unit does not start $prefix/bin/karvellon"
  [[ $(readlink "$top/libexec/xscreensaver/karvellon") == ../../bin/karvellon ]] ||
    fail "libexec/xscreensaver/karvellon is not a link to the window program"
fi
studio=$top/share/applications/karvellon-studio.desktop
if [[ -e $studio ]]; then
  grep -qx "Exec=xdg-open $prefix/share/karvellon/web/draw.html" "$studio" ||
    fail "the studio's entry opens $(sed -n 's/^Exec=//p' "$studio")"
  [[ -s $top/share/karvellon/web/draw.html && -s $top/share/karvellon/web/index.html ]] ||
    fail "the studio's entry without the web pages"
fi

# The installed recorder, run from its place, makes the whole show as a GIF.
(cd "$work" && "$top/bin/karvellon-capture" --gif "$work/show.gif") 2>"$work/stderr" ||
  fail "installed karvellon-capture --gif: exit status $? ($(cat "$work/stderr"))"
[[ $(head -c 6 "$work/show.gif" 2>/dev/null) == GIF89a ]] || fail "show.gif is not a GIF"

# ... and a video through the video module installed beside it, in lib/karvellon/modules.
[[ -s $top/lib/karvellon/modules/karvellon-video.so ]] || fail "lib/karvellon/modules/karvellon-video.so is not installed"
(cd "$work" && "$top/bin/karvellon-capture" --video "$work/show.mkv" --video-scale 1 --max-seconds 2) \
  2>"$work/stderr"
status=$?
[[ $status -eq 3 && -s $work/show.mkv ]] ||
  fail "installed karvellon-capture --video: exit status $status ($(cat "$work/stderr"))"

# Nothing but what is listed here lands under the prefix.
unexpected=$(cd "$top" && find . -type f | sed 's|^\./||' | grep -Ev \
  '^(bin/karvellon(-capture|-draw)?|lib/karvellon/modules/karvellon-video\.so|share/man/man1/karvellon(-capture|-draw)?\.1\.gz|share/applications/karvellon(-studio)?\.desktop|share/metainfo/karvellon\.boardgame\.titlescreen\.metainfo\.xml|share/icons/hicolor/[0-9]+x[0-9]+/apps/karvellon\.png|share/doc/karvellon/.+|lib/systemd/system/karvellon-kiosk\.service|lib/sysusers\.d/karvellon\.conf|share/xscreensaver/config/karvellon\.xml|share/lintian/overrides/karvellon|share/karvellon/web/[^/]+)$')
[[ -z $unexpected ]] || fail "unexpected files installed: $unexpected"

verdict
