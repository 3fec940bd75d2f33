#!/usr/bin/env bash
# Runs one browser test file: tests/web/run.sh FILE.test.mjs BIN_DIR. Skips (77) when the
# pages or the test tools are missing (make web, and make test's npm ci, provide them).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
web=${KARVELLON_WEB_DIR:-$repo/build/web}
if [[ ! -f $web/index.html ]]; then
  echo "skipped: no pages in $web (make web builds them)"
  exit 77
fi
for module in playwright-core lighthouse; do
  if [[ ! -d $here/node_modules/$module ]]; then
    echo "skipped: no $module in $here/node_modules (npm ci there installs it)"
    exit 77
  fi
done
export KARVELLON_WEB_DIR=$web KARVELLON_BIN_DIR=$2
exec node --test --test-reporter=spec "$1"
