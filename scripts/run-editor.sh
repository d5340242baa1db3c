#!/usr/bin/env bash
# Installs what is missing, builds everything and starts the editor.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
BUILD_DIR="${QV_BUILD_DIR:-build}"
if [ -x "$BUILD_DIR/bin/Quavertone7" ]; then
  exec "$BUILD_DIR/bin/Quavertone7" "$@"
fi
