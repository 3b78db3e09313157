#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test inside a private desktop session.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Debug -DPARLAVOX_TESTS=ON >/dev/null
cmake --build build -j"$(nproc)"
# One test at a time: tests share the display (real pointer events) and the keyring.
scripts/test-session.sh ctest --test-dir build --output-on-failure
