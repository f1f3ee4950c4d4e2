#!/usr/bin/env bash
# Builds the fuzz targets with clang, AddressSanitizer and UndefinedBehaviorSanitizer
# into build-fuzz/, and runs each for FUZZ_SECONDS (60 by default) from its committed
# seed corpus. Fails when a target finds a crash; the input is kept in build-fuzz/.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${FUZZ_SECONDS:-60}
build="$top/build-fuzz"
CC=clang-14 CXX=clang++-14 cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF \
  -DHTTPD_FUZZ=ON -DSANITIZE="address;undefined" >/dev/null
cmake --build "$build" -j"$(nproc)" --target IntakeFuzzer HeaderFuzzer ResolutionFuzzer RegFileFuzzer ListingFuzzer \
  ArchiveFuzzer MultipartFuzzer
status=0
# corpus:target:longest input; heads reach past the 8 KiB line limit.
for target in intake:IntakeFuzzer:20000 header:HeaderFuzzer:4096 resolution:ResolutionFuzzer:4096 \
  regfile:RegFileFuzzer:4096 listing:ListingFuzzer:4096 archive:ArchiveFuzzer:4096 multipart:MultipartFuzzer:4096; do
  IFS=: read -r corpus fuzzer max_len <<<"$target"
  work="$build/corpus/$corpus"
  mkdir -p "$work" "$build/crashes"
  cp -n "$top/tests/fuzz/corpus/$corpus/"* "$work/" 2>/dev/null || true
  echo "== $fuzzer for ${seconds}s"
  log="$build/$fuzzer.log"
  set +e
  "$build/tests/fuzz/$fuzzer" -max_total_time="$seconds" -max_len="$max_len" -print_final_stats=1 \
    -artifact_prefix="$build/crashes/$fuzzer-" "$work" >"$log" 2>&1
  code=$?
  set -e
  grep -E 'stat::number_of_executed_units|stat::peak_rss_mb|^Done [0-9]+ runs' "$log" || true
  if [[ $code -ne 0 ]]; then
    echo "$fuzzer failed (exit $code); the input is in $build/crashes:"
    tail -n 60 "$log"
    status=1
  fi
  echo "corpus size: $(ls "$work" | wc -l) inputs"
done
exit $status
