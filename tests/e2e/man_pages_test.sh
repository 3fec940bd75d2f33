#!/usr/bin/env bash
# The manual pages: lint-clean, of the programs' version, and naming every option that the
# program's --help lists.
bin=${1:?usage: man_pages_test.sh BIN_DIR}
source "$(dirname "$0")/check_lib.sh"
need mandoc
pages=$(cd "$(dirname "$0")/../../docs/man" && pwd)
export ASAN_OPTIONS=detect_leaks=0

# The options of a --help text: the names that open the lines of its Options section
# ("-h, --help", "--scale N").
help_options() {
  awk '/^Options:/ { inside = 1; next } /^[^ ]/ { inside = 0 }
       inside { for (i = 1; i <= NF && $i ~ /^-/; ++i) { sub(/,$/, "", $i); print $i } }'
}

programs=(karvellon-capture karvellon-draw)
[[ -x $bin/karvellon ]] && programs+=(karvellon)
for p in "${programs[@]}"; do
  page=$pages/$p.1
  [[ -s $page ]] || { fail "no manual page $page"; continue; }
  lint=$(mandoc -T lint -W warning "$page" 2>&1) || fail "mandoc -T lint $p.1: $lint"

  version=$("$bin/$p" --version) || fail "$p --version"
  grep -q "^\.TH .* \"karvellon ${version##* }\"" "$page" ||
    fail "$p.1 is not the page of version ${version##* } (its .TH line: $(grep '^\.TH' "$page"))"

  # The page as a reader sees it, without the overstrikes of bold and underline.
  text=$(mandoc -T ascii -O width=400 "$page" | sed 's/.\x08//g')
  options=$("$bin/$p" --help | help_options)
  [[ -n $options ]] || fail "$p --help lists no options"
  for option in $options; do
    grep -qE -- "(^|[^A-Za-z0-9-])${option}([^A-Za-z0-9-]|$)" <<<"$text" ||
      fail "$p.1 does not describe $option"
  done
done

verdict
