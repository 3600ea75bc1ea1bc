#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) into build-fuzz and runs each of them, in
# parallel, for SECONDS seconds on the seeds in fuzz/corpus/<target>/.
#
#   fuzz/run.sh SECONDS
#
# Each target runs in libFuzzer's fork mode and goes on after a finding, so
# one run collects every distinct crash. New inputs go to
# build-fuzz/corpus/<target>/ (the seeds stay as they are), findings to
# build-fuzz/artifacts/, logs to build-fuzz/logs/. The exit status is 1 when
# any target found something.
set -euo pipefail

if [ $# -ne 1 ] || ! [[ $1 =~ ^[0-9]+$ ]]; then
  echo "usage: $0 SECONDS" >&2
  exit 2
fi
seconds=$1
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-fuzz"
targets=(disk_fuzz shell_fuzz calc_fuzz scl_fuzz hobeta_fuzz td0_fuzz udi_fuzz fdi_fuzz dsk_fuzz check_fuzz words_fuzz)
# TARGETS="td0_fuzz udi_fuzz" fuzz/run.sh SECONDS runs only those.
[ -n "${TARGETS:-}" ] && read -r -a targets <<< "$TARGETS"

cmake -S "$root" -B "$build" -DVEMO_FUZZ=ON -DVEMO_TESTS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ > /dev/null
cmake --build "$build" -j2 --target "${targets[@]}"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:symbolize=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"

# Dumps are a few tracks long; a longer input only slows the disk target down.
# The Teledisk and UDI targets take inputs as large as the small files that
# once made their readers work for seconds (130 KB, 92 KB), and an input that
# takes longer than a second there is a finding: the readers' work is bounded.
declare -A max_len=([disk_fuzz]=40000 [shell_fuzz]=4096 [calc_fuzz]=4096 [scl_fuzz]=70000 [hobeta_fuzz]=70000
                   [td0_fuzz]=262144 [udi_fuzz]=262144 [fdi_fuzz]=40000 [dsk_fuzz]=40000 [check_fuzz]=40000
                   [words_fuzz]=70000)
declare -A time_limit=([td0_fuzz]=1 [udi_fuzz]=1)

mkdir -p "$build/logs" "$build/artifacts"
rm -f "$build"/artifacts/*
# The targets' scratch directories, in memory when possible.
shm=/dev/shm; [ -w "$shm" ] || shm=${TMPDIR:-/tmp}
VEMO_FUZZ_SCRATCH=$(mktemp -d "$shm/vemo-fuzz.XXXXXX")
export VEMO_FUZZ_SCRATCH
trap 'rm -rf "$VEMO_FUZZ_SCRATCH"' EXIT
pids=()
for t in "${targets[@]}"; do
  mkdir -p "$build/corpus/$t"
  dict=()
  [ -f "$root/fuzz/$t.dict" ] && dict=(-dict="$root/fuzz/$t.dict")
  "$build/fuzz/$t" "$build/corpus/$t" "$root/fuzz/corpus/$t" "${dict[@]}" \
    -max_total_time="$seconds" -timeout="${time_limit[$t]:-10}" -rss_limit_mb=2048 -max_len="${max_len[$t]}" \
    -close_fd_mask=3 -fork=1 -ignore_crashes=1 -artifact_prefix="$build/artifacts/$t-" \
    > "$build/logs/$t.log" 2>&1 &
  pids+=($!)
done

failed=0
for i in "${!targets[@]}"; do
  t=${targets[$i]}
  wait "${pids[$i]}" || true
  # The last status line of fork mode: "#<executions>: cov: ... oom/timeout/crash: a/b/c ..."
  last=$(grep -E '^#[0-9]+: cov:' "$build/logs/$t.log" | tail -n 1 || true)
  runs=$(sed -E 's/^#([0-9]+):.*/\1/' <<< "$last")
  findings=$(find "$build/artifacts" -name "$t-*" | wc -l)
  [ "$findings" -eq 0 ] || failed=1
  echo "$t: ${runs:-?} executions, $findings finding(s); ${last#*oom/timeout/crash: }"
done
# What each finding is: the sanitizer's or the harness's one-line summary.
for a in "$build"/artifacts/*; do
  [ -e "$a" ] || continue
  name=$(basename "$a")
  summary=$("$build/fuzz/${name%%-*}" "$a" 2>&1 | grep -m1 -E 'SUMMARY|FUZZ_CHECK|ERROR: libFuzzer' || true)
  echo "$name: ${summary:-(does not reproduce alone)}"
done
exit $failed
