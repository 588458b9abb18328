#!/usr/bin/env bash
# Builds the fuzz targets of tests/fuzz with clang and libFuzzer (with AddressSanitizer and
# UndefinedBehaviorSanitizer) in build-fuzz/, and runs one target, or every target one after the
# other, for the given number of seconds each.
#
#   bash scripts/fuzz.sh                 # every target, 60 s each
#   bash scripts/fuzz.sh workspace 600   # one target for ten minutes
#   bash scripts/fuzz.sh list            # the targets
#
# Each run starts from the checked-in corpus (tests/fuzz/corpus/<target>) plus what earlier runs
# found (build-fuzz/corpus/<target>). An input on which a property fails or a sanitizer reports is
# saved as build-fuzz/crashes/<target>/crash-*; once the fault is mended, copy it into
# tests/fuzz/corpus/<target>/ so that CTest replays it from then on. Extra libFuzzer options can be
# given in FUZZ_OPTIONS (for example FUZZ_OPTIONS="-jobs=3 -workers=3"). Each target runs with its
# own longest input (-max_len, above the limits of its reader) and time limit per input.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
target="${1:-all}"
seconds="${2:-60}"

# clang and its runtime libraries (libFuzzer and the sanitizers) are needed only here.
bash scripts/deps.sh clang libclang-rt-dev

targets=()
while read -r name; do
  targets+=("$name")
done < <(sed -n 's/^qarn_fuzz_target(\([a-z0-9_]*\).*/\1/p' tests/fuzz/CMakeLists.txt)
if [ "$target" = list ]; then
  printf '%s\n' "${targets[@]}"
  exit 0
fi
if [ "$target" != all ] && ! printf '%s\n' "${targets[@]}" | grep -qx "$target"; then
  echo "fuzz: no target \"$target\"; the targets are: ${targets[*]}" >&2
  exit 2
fi
[ "$target" = all ] || targets=("$target")

# FUZZ_NO_BUILD=1 runs the targets as build-fuzz/ holds them (several runs side by side, one build).
if [ -z "${FUZZ_NO_BUILD:-}" ]; then
  flags="-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined"
  cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
    -DQARN_FUZZ=ON >/dev/null
  cmake --build build-fuzz -j"$(nproc)" --target "${targets[@]/#/fuzz_}"
fi

# The longest input of each target lies above the largest limit its reader enforces, so that the
# fuzzer reaches and passes every cap (a unit's page and an HTTP answer: 64 KB; an SMTP reply: 64 KB;
# a message of the link: 1 MB; the settings file: 64 KB, its reader's limit; a workspace record:
# 64 KB). -len_control=0 lets it try long inputs from the start instead of growing them slowly.
max_len() {
  case "$1" in
    link_message) echo 1100000 ;;
    settings_file) echo 300000 ;;
    workspace|workspace_load) echo 200000 ;;
    get_spi) echo 140000 ;;
    base64) echo 20000 ;;
    *) echo 70000 ;;
  esac
}
# The time one input may take, in seconds. Every reader here handles its largest input in about two
# seconds or less even with the sanitizers (the slowest seed, workspace_load's seed-many-sites, loads
# 4000 sites, saves them and loads and saves them again: about 1.7 s with the sanitizers and 0.4 s
# without them, on a machine busy with other builds), so an input that takes longer is a fault (a
# quadratic loop, a stall) and is kept like a crash. The margin is for a machine busy with other
# work; the settings file's reader, once quadratic, gets a tighter bound.
time_limit() {
  case "$1" in
    settings_file) echo 3 ;;
    *) echo 10 ;;
  esac
}

# Leaks are not looked for (Qt keeps memory for the life of the process). libFuzzer is told so as well:
# otherwise it runs every input whose allocations outnumber its frees a second time, for a leak check
# that then finds nothing, which doubles the time of the inputs that build sites.
export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1:symbolize=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
status=0
for t in "${targets[@]}"; do
  work="$root/build-fuzz/corpus/$t"
  crashes="$root/build-fuzz/crashes/$t"
  mkdir -p "$work" "$crashes"
  echo "fuzz: $t for $seconds s"
  # shellcheck disable=SC2086 # FUZZ_OPTIONS holds separate options
  if ! "build-fuzz/bin/fuzz_$t" -max_total_time="$seconds" -timeout="$(time_limit "$t")" -rss_limit_mb=2048 \
      -detect_leaks=0 \
      -max_len="$(max_len "$t")" -len_control=0 \
      -print_final_stats=1 -artifact_prefix="$crashes/" ${FUZZ_OPTIONS:-} \
      "$work" "tests/fuzz/corpus/$t" 2>"build-fuzz/$t.log"; then
    status=1
    echo "fuzz: $t found a fault; the input is in $crashes (log: build-fuzz/$t.log)" >&2
  fi
  grep -E "^(stat::number_of_executed_units|stat::peak_rss_mb|Done [0-9]+ runs)" "build-fuzz/$t.log" || true
  # The largest input the run kept for new coverage ("L: length/max_len" of its status lines), and
  # the largest of its corpus.
  reached=$(grep -oE ' L: [0-9]+/' "build-fuzz/$t.log" | tr -dc '0-9\n' | sort -n | tail -1)
  largest=$(find "$work" "tests/fuzz/corpus/$t" -type f -printf '%s\n' | sort -n | tail -1)
  echo "largest input: ${reached:-0} bytes reached, ${largest:-0} bytes in the corpus"
done
exit $status
