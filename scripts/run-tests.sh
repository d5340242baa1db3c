#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test; prints how
# long the build and the tests took.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
build_start=$(date +%s)
scripts/build.sh
build_end=$(date +%s)
BUILD_DIR="${QV_BUILD_DIR:-build}"
export QT_QPA_PLATFORM=offscreen
XDG_CONFIG_HOME="$(mktemp -d)"
export XDG_CONFIG_HOME
trap 'rm -rf "$XDG_CONFIG_HOME"' EXIT
cd "$BUILD_DIR"
status=0
ctest --output-on-failure --parallel "$(nproc)" --timeout 600 || status=$?
tests_end=$(date +%s)
echo "Build: $((build_end - build_start)) s; tests: $((tests_end - build_end)) s; $(nproc) cores"
exit "$status"
