#!/usr/bin/env bash
# Runs every fuzzing harness of tests/fuzz from its seed corpus, in a build folder
# configured with -DZUVO_SANITIZE=ON -DZUVO_BUILD_FUZZERS=ON:
#   scripts/fuzz.sh <build folder> [seconds per harness, default 10]
# Inputs found on the way go to <build folder>/fuzz/corpus/<parser>, never into the
# repository's corpus. A crash, a sanitizer finding, a broken property or a hang
# leaves its input and log in <build folder>/fuzz/ and fails the command.
set -euo pipefail
cd "$(dirname "$0")/.."
folder=$1
seconds=${2:-10}
out="$folder/fuzz"
mkdir -p "$out"
export UBSAN_OPTIONS=print_stacktrace=1

status=0
for source in tests/fuzz/fuzz_*.cpp; do
    name=$(basename "$source" .cpp)
    parser=${name#fuzz_}
    seeds=tests/fuzz/corpus/$parser
    harness=$folder/tests/fuzz/$name
    log=$out/$parser.log
    if [ ! -d "$seeds" ] || [ ! -x "$harness" ]; then
        echo "$name: no seed corpus in $seeds or no harness at $harness"
        status=1
        continue
    fi
    mkdir -p "$out/corpus/$parser"
    if "$harness" -max_total_time="$seconds" -timeout=30 -artifact_prefix="$out/$parser-" \
        "$out/corpus/$parser" "$seeds" >"$log" 2>&1; then
        echo "$name: $(grep -E '^Done' "$log")"
    else
        echo "$name: FAILED (log: $log)"
        tail -n 40 "$log"
        status=1
    fi
done
exit $status
