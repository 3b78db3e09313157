#!/usr/bin/env bash
# Makes the README's screenshots again: builds the screenshot maker (tools/screenshots) in a plain debug build,
# runs it inside a private desktop session, and copies the pictures the README shows into docs/. The other
# pictures it takes (every settings page in each language, for looking at the layout) stay in <build>/screenshots.
#   scripts/screenshots.sh                                      # all of them
#   scripts/screenshots.sh --gtest_filter='RoleScreenshots*'    # only these makers
# BUILD_DIR (default build-plain) and JOBS (default: the number of processors) change the build.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build-plain}
scripts/install-deps.sh
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug -DPARLAVOX_TESTS=ON >/dev/null
cmake --build "$build" -j"${JOBS:-$(nproc)}" --target parlavox_screenshots
out="$PWD/$build/screenshots"
rm -rf "$out"
mkdir -p "$out"
PARLAVOX_SCREENSHOT_DIR="$out" scripts/test-session.sh "$build/tools/screenshots/parlavox_screenshots" "$@"
for picture in $(grep -o 'docs/screenshot-[A-Za-z0-9-]*\.png' README.md | sort -u); do
    if [ -f "$out/${picture#docs/}" ]; then
        cp "$out/${picture#docs/}" "$picture"
        echo "updated $picture"
    fi
done
