#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer + UndefinedBehaviorSanitizer) and runs each for a
# bounded time, starting from its seed corpus. Usage: scripts/fuzz.sh [seconds per target, default 30]
# A crash leaves its input in build-fuzz/artifacts/ and makes the script fail.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-30}"
scripts/install-deps.sh
flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPARLAVOX_TESTS=OFF \
    -DPARLAVOX_FUZZ=ON -DCMAKE_CXX_FLAGS="$flags" >/dev/null
cmake --build build-fuzz --target fuzz_targets -j"$(nproc)"

mkdir -p build-fuzz/artifacts
failed=()
for seeds in fuzz/corpus/*/; do
    name=$(basename "$seeds")
    # The seeds stay as they are; what the run finds goes to a throw-away copy.
    corpus=$(mktemp -d)
    cp "$seeds"* "$corpus"/
    echo "fuzz_$name: ${seconds} s"
    if ! ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        "build-fuzz/fuzz/fuzz_$name" -max_total_time="$seconds" -max_len=16384 -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="build-fuzz/artifacts/$name-" "$corpus" >"build-fuzz/$name.log" 2>&1; then
        failed+=("$name")
        tail -n 40 "build-fuzz/$name.log"
    fi
    grep -E "stat::number_of_executed_units|stat::peak_rss_mb" "build-fuzz/$name.log" | tr '\n' ' '
    echo
    rm -rf "$corpus"
done
if [ ${#failed[@]} -gt 0 ]; then
    echo "fuzzing found failures in: ${failed[*]}" >&2
    exit 1
fi
echo "fuzzing: every target ran ${seconds} s without a failure"
