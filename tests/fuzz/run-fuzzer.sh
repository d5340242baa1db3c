#!/usr/bin/env bash
# run-fuzzer.sh FUZZER CORPUS SEEDS SECONDS [MORE SEEDS...]: runs a libFuzzer
# target for a bounded time over a working corpus that starts from the seed
# folders. An input that breaks the target is kept beside the corpus (crash-*)
# and the run fails; copy it into a seed folder as a regression fixture. One
# input running over a minute counts as a hang: a large score read, laid out,
# saved and read again takes seconds under the sanitizers on a busy machine.
# Without its first seed folder the run is skipped (exit code 77); a finding
# fails the run with exit code 1 (libFuzzer's own is 77, which CTest would
# take for a skip).
set -euo pipefail
fuzzer="$1"; corpus="$2"; seeds="$3"; seconds="$4"
shift 4
if [ ! -d "$seeds" ]; then
  echo "skipped: the seed folder $seeds is not there"
  exit 77
fi
more=()
for folder in "$@"; do
  if [ -d "$folder" ]; then more+=("$folder"); fi
done
here="$(cd "$(dirname "$0")" && pwd)"
export LSAN_OPTIONS="suppressions=$here/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
mkdir -p "$corpus"
cd "$(dirname "$corpus")"
exec "$fuzzer" -max_total_time="$seconds" -timeout=60 -rss_limit_mb=2048 -max_len=65536 \
  -error_exitcode=1 -timeout_exitcode=1 \
  -print_final_stats=1 "$corpus" "$seeds" "${more[@]}"
