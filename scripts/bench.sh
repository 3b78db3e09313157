#!/usr/bin/env bash
# Builds the benchmarks (Release) and runs every one inside a private desktop session, each against its floor
# in the same run, then prints one summary table. Exit status: 0 when every goal is met, 1 when one is missed,
# 2 when a benchmark failed to run.
#   scripts/bench.sh                 # all benchmarks
#   scripts/bench.sh CommBench ...   # only these
# BUILD_DIR (default build-bench) and JOBS (default: the number of processors) change the build.
set -euo pipefail
cd "$(dirname "$0")/.."

all=(StartupBench CommBench MediaBench AttachmentBench ReplyPresentationBench HistoryAppendBench StreamBench
    ConversationStoreBench MarkdownBench KeptExchangeBench)
if [ $# -gt 0 ]; then benches=("$@"); else benches=("${all[@]}"); fi
build=${BUILD_DIR:-build-bench}
jobs=${JOBS:-$(nproc)}

if [ "${PARLAVOX_IN_SESSION:-}" != "1" ]; then
    scripts/install-deps.sh
    # Never with the sanitizers, whatever the folder was configured with before.
    cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DPARLAVOX_TESTS=ON -DPARLAVOX_BENCH=ON -DPARLAVOX_SANITIZE=OFF \
        >/dev/null
    cmake --build "$build" -j"$jobs" --target "${benches[@]}"
    # The benchmarks need a display and the keyring: run the rest of this script inside the private session.
    exec scripts/test-session.sh env BUILD_DIR="$build" "$0" "${benches[@]}"
fi

log=$(mktemp -d /tmp/parlavox-bench-XXXXXX)
trap 'rm -rf "$log"' EXIT
failed=()
started=$(date +%s)
for bench in "${benches[@]}"; do
    echo "== $bench"
    begin=$(date +%s)
    status=0
    "$build/bench/$bench" 2>"$log/$bench.err" | tee "$log/$bench.out" | grep -v '^RESULT ' || status=${PIPESTATUS[0]}
    # Exit status 1 only says that a goal was missed; the table shows which.
    if [ "$status" -gt 1 ] || ! grep -q '^RESULT ' "$log/$bench.out"; then
        failed+=("$bench")
        tail -n 5 "$log/$bench.err" >&2
    fi
    echo "   ($(($(date +%s) - begin)) s)"
done

status=0
echo
echo "Summary ($(($(date +%s) - started)) s, load average: $(cut -d' ' -f1-3 /proc/loadavg))"
for bench in "${benches[@]}"; do
    grep '^RESULT ' "$log/$bench.out" 2>/dev/null || true
done | awk '
    BEGIN {
        format = "%-38s %10s %-6s %10s %7s %-14s %s\n"
        printf format, "benchmark", "figure", "unit", "floor", "ratio", "goal", "result"
    }
    { printf format, $2, $3, $4, $5, $6, $7, $8; if ($8 == "missed") missed++ }
    END { print ""; print (missed > 0 ? missed " goal(s) missed." : "Every goal met."); exit missed > 0 ? 1 : 0 }
' || status=1
if [ ${#failed[@]} -gt 0 ]; then
    echo "Did not run to the end: ${failed[*]}" >&2
    exit 2
fi
exit "$status"
