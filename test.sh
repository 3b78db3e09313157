#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and UndefinedBehaviorSanitizer, and runs every test
# inside a private desktop session. PARLAVOX_SANITIZE=OFF ./test.sh builds and tests without the sanitizers.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
sanitize="${PARLAVOX_SANITIZE:-ON}"
build=build
[ "$sanitize" = ON ] || build=build-plain
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug -DPARLAVOX_TESTS=ON -DPARLAVOX_SANITIZE="$sanitize" >/dev/null
cmake --build "$build" -j"$(nproc)"
# Full allocation stacks, so leaks inside system libraries (listed in the suppressions) are told from ours.
export ASAN_OPTIONS="detect_leaks=1:fast_unwind_on_malloc=0:abort_on_error=0"
export LSAN_OPTIONS="suppressions=$PWD/tests/sanitizer/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# One test at a time: tests share the display (real pointer events) and the keyring.
scripts/test-session.sh ctest --test-dir "$build" --output-on-failure
