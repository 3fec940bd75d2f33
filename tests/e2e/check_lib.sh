# Sourced by end-to-end scripts that go on after a failed check and report them all: a work
# folder removed at exit, `fail`, `need` for the tools a script uses, and the verdict.
set -uo pipefail
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

need() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null ||
      { echo "FAIL: $tool is missing (run scripts/setup.sh run test)"; exit 1; }
  done
}

verdict() {
  ((failures == 0)) || exit 1
  echo "PASS"
}
