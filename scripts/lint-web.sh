#!/usr/bin/env bash
# ESLint's recommended rules over every script of the web pages (tools/web/eslint.config.js
# says which). Skips (77) when the linter is not installed (make web installs it).
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
eslint=$repo/tools/web/node_modules/.bin/eslint
if [[ ! -x $eslint ]]; then
  echo "skipped: no eslint in tools/web/node_modules (npm ci there installs it)"
  exit 77
fi
cd "$repo"
exec "$eslint" --config tools/web/eslint.config.js --max-warnings 0 src/platform/web
