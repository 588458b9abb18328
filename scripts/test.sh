#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test headless.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
bash scripts/build.sh
export QT_QPA_PLATFORM=offscreen
# Every core runs a test, on a machine that may be busy with other work besides: the tests stretch
# their waits and time windows by this factor (tests/TestTime.h). A caller's value is kept.
export QARN_TEST_TIME_FACTOR="${QARN_TEST_TIME_FACTOR:-3}"
cd build
ctest --output-on-failure -j"$(nproc)" --timeout 600
