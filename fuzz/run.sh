#!/usr/bin/env bash
# Builds the libFuzzer harnesses and runs each for SECONDS, all in parallel.
# Usage: fuzz/run.sh [SECONDS] [HARNESS...]
#   SECONDS 0 (the default) only replays the seed corpora: a quick check for CI.
# New inputs go to build-fuzz/corpus/<harness>, crashes to build-fuzz/artifacts/<harness>,
# logs to build-fuzz/logs/<harness>.log; the committed seeds in fuzz/corpus stay as they are.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-0}
shift || true
harnesses=("$@")
[ ${#harnesses[@]} -gt 0 ] || harnesses=(json_block json_diff cmdline sexp answer_z3 answer_bclt answer_oms)

bash tools/apt-install clang libclang-rt-14-dev cmake make pkg-config libz3-dev libgmp-dev nlohmann-json3-dev

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)" >/dev/null

export ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
pids=()
for h in "${harnesses[@]}"; do
  bin=build-fuzz/fuzz/fuzz_$h
  mkdir -p "build-fuzz/corpus/$h" "build-fuzz/artifacts/$h" build-fuzz/logs
  if [ "$seconds" -eq 0 ]; then
    args=(-runs=0)
  else
    args=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=1048576)
  fi
  "$bin" "${args[@]}" -print_final_stats=1 -artifact_prefix="build-fuzz/artifacts/$h/" \
    "build-fuzz/corpus/$h" "fuzz/corpus/$h" >"build-fuzz/logs/$h.log" 2>&1 &
  pids+=($!)
done

status=0
for i in "${!harnesses[@]}"; do
  h=${harnesses[$i]}
  if wait "${pids[$i]}"; then r=ok; else r=FAILED; status=1; fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "build-fuzz/logs/$h.log" | tail -1)
  printf '%-12s %-6s %s inputs\n' "$h" "$r" "${runs:-?}"
  [ "$r" = ok ] || tail -30 "build-fuzz/logs/$h.log"
done
exit $status
