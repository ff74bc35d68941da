#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
# Extra CMake options may follow, e.g. -DKX_SANITIZE=ON (then use another BUILD_DIR).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
build=${BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja "$@"
cmake --build "$build" -j"$(nproc)"
./scripts/start-cups.sh || echo "cupsd could not be started: the real-queue print test will be skipped"
ctest --test-dir "$build" --output-on-failure -j"$(nproc)"
