#!/usr/bin/env bash
# Configures and builds everything into ./build (or $QV_BUILD_DIR).
# QV_BUILD_TYPE: Debug (the default) or Release. QV_DEBUG_INFO: FULL (the
# default), LINES or NONE, the debug information of a Debug build (the CI
# build takes LINES).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${QV_BUILD_DIR:-build}"
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE="${QV_BUILD_TYPE:-Debug}" \
  -DQV_DEBUG_INFO="${QV_DEBUG_INFO:-FULL}" >/dev/null
cmake --build "$BUILD_DIR" --parallel "$(nproc)"
