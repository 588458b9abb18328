#!/usr/bin/env bash
# Builds the whole project with AddressSanitizer and UndefinedBehaviorSanitizer in build-asan/ and
# runs every test there. The reports of every process go to build-asan/reports/, the request server
# QarnThreadCOM and the simulated units that the tests start included (their standard error is not
# shown by the tests); the run fails when any test fails or any process reported something.
#
#   bash scripts/sanitize.sh             # build and run the whole suite
#   bash scripts/sanitize.sh -R Http     # only the tests matching a CTest regex
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
bash scripts/deps.sh

flags="-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
cmake --build build-asan -j"$(nproc)"

reports="$root/build-asan/reports"
rm -rf "$reports"
mkdir -p "$reports"
export ASAN_OPTIONS="log_path=$reports/asan:detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1"
export UBSAN_OPTIONS="log_path=$reports/ubsan:print_stacktrace=1"
export QT_QPA_PLATFORM=offscreen

status=0
# Half the cores: the sanitized tests are slower, and the end-to-end tests keep their time-outs.
jobs=$(( $(nproc) / 2 ))
[ "$jobs" -ge 1 ] || jobs=1
(cd build-asan && ctest --output-on-failure -j"$jobs" --timeout 900 "$@") || status=1

found=$(find "$reports" -type f | sort)
if [ -n "$found" ]; then
  status=1
  echo "sanitize: reports were written:" >&2
  for f in $found; do
    echo "==== $f" >&2
    cat "$f" >&2
  done
elif [ "$status" -ne 0 ]; then
  # A test process stopped by a sanitizer may print its report with the test's output instead.
  echo "sanitize: tests failed; see their output above (a sanitizer report of a test process may stand there)" >&2
else
  echo "sanitize: no sanitizer report from any process"
fi
exit $status
