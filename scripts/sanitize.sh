#!/usr/bin/env bash
# Two sanitizer runs; the run fails when any test fails or any process reported something.
#  - AddressSanitizer and UndefinedBehaviorSanitizer: the whole project in build-asan/, every test
#    (or the ones the CTest arguments select).
#  - ThreadSanitizer: the request server and its tests in build-tsan/ (the server runs many request
#    objects on each of a few threads; the test of many units runs 200 of them here, as 500 in one
#    test process overrun their time-outs under this sanitizer).
#    Qt and the C library from Debian are not built for ThreadSanitizer: it sees nothing of what
#    they do themselves, and with ignore_noninstrumented_modules it does not record either what
#    the C library's calls made directly from them do (their allocations and frees, copies, event
#    wake-ups), whose ordering by their own locks it cannot see. Every line of ours stays checked;
#    no report is suppressed. What our code hands between threads goes under a std::mutex.
# The reports of every process go to build-asan/reports/ and build-tsan/reports/, the request
# server QarnThreadCOM and the simulated units that the tests start included (their standard error
# is not shown by the tests).
#
#   bash scripts/sanitize.sh             # both runs
#   bash scripts/sanitize.sh -R Http     # the ASan run only over the tests matching a CTest regex,
#                                        # and the TSan run (always the server's tests)
#   SANITIZE=address bash scripts/sanitize.sh ...  # only the ASan run
#   SANITIZE=thread bash scripts/sanitize.sh       # only the TSan run
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
bash scripts/deps.sh
which="${SANITIZE:-all}"
export QT_QPA_PLATFORM=offscreen
# The tests stretch their waits and time windows by the sanitizer's slowdown, which they know from
# the build, times this factor for the machine the runs share (tests/TestTime.h). A caller's value
# is kept.
export QARN_TEST_TIME_FACTOR="${QARN_TEST_TIME_FACTOR:-2}"
# Half the cores: the sanitized tests are slower, and the end-to-end tests keep their time-outs.
jobs=$(( $(nproc) / 2 ))
[ "$jobs" -ge 1 ] || jobs=1
status=0

# Shows the reports a run left and sets status; $1 is the reports folder, $2 the tests' status.
check_reports() {
  local found
  found=$(find "$1" -type f | sort)
  if [ -n "$found" ]; then
    status=1
    echo "sanitize: reports were written:" >&2
    for f in $found; do
      echo "==== $f" >&2
      cat "$f" >&2
    done
  elif [ "$2" -ne 0 ]; then
    status=1
    # A test process stopped by a sanitizer may print its report with the test's output instead.
    echo "sanitize: tests failed; see their output above (a sanitizer report of a test process may stand there)" >&2
  else
    echo "sanitize: no sanitizer report from any process in $1"
  fi
}

if [ "$which" = all ] || [ "$which" = address ]; then
  flags="-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined"
  # Both runtimes are linked into each program: with them as shared libraries together,
  # UndefinedBehaviorSanitizer writes its reports to standard error whatever log_path says, and
  # those of the programs that the tests start would be lost.
  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined -static-libasan -static-libubsan" >/dev/null
  cmake --build build-asan -j"$(nproc)"

  reports="$root/build-asan/reports"
  rm -rf "$reports"
  mkdir -p "$reports"
  tests=0
  (
    # strict_string_checks holds for every string our code hands the C library. The suppression
    # files excuse a check and a leak inside two system libraries that the window tests use on
    # an X display, each named and explained there; the suppressions used are not listed, or the
    # list would stand in reports/ as a report.
    export ASAN_OPTIONS="log_path=$reports/asan:detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1:suppressions=$root/scripts/asan.supp"
    export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0"
    export UBSAN_OPTIONS="log_path=$reports/ubsan:print_stacktrace=1"
    cd build-asan && ctest --output-on-failure -j"$jobs" --timeout 900 "$@"
  ) || tests=1
  check_reports "$reports" "$tests"
fi

if [ "$which" = all ] || [ "$which" = thread ]; then
  # The request server's tests and what they start.
  server_tests='^tst_(HttpGet|clsTimer|clsMain|RequestLink|ManyUnits)$'
  cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS="-fsanitize=thread -fno-omit-frame-pointer" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" >/dev/null
  cmake --build build-tsan -j"$(nproc)" --target QarnThreadCOM unitsim tst_HttpGet tst_clsTimer tst_clsMain \
    tst_RequestLink tst_ManyUnits

  reports="$root/build-tsan/reports"
  rm -rf "$reports"
  mkdir -p "$reports"
  tests=0
  (
    export TSAN_OPTIONS="log_path=$reports/tsan:ignore_noninstrumented_modules=1:second_deadlock_stack=1:history_size=4"
    export QARN_MANY_UNITS=200
    cd build-tsan && ctest --output-on-failure -j"$jobs" --timeout 900 -R "$server_tests"
  ) || tests=1
  check_reports "$reports" "$tests"
fi
exit $status
