#!/usr/bin/env bash
# Builds the benchmarks (in build/bench, apart from the test build) and prints,
# from one run, what we measured next to what a user would otherwise use (cp,
# curl, a minimal loop), with the ratio and the target of each row.
#
#     bench/run.sh                      # 7 runs of each side
#     ZUVO_BENCH_ROUNDS=11 bench/run.sh
#
# Each comparison alternates ours and theirs within one run, so that a noisy
# moment of the machine falls on both; the table shows medians, and for the
# limits (memory, event-loop gap) the worst run.
set -euo pipefail
cd "$(dirname "$0")/.."

rounds=${ZUVO_BENCH_ROUNDS:-7}
book_mib=256
build=build/bench
bin=$build/bench
data=$build/bench-data
log=$build/bench.log

scripts/setup.sh hyperfine libbenchmark-dev jq curl

mkdir -p "$build"
: >"$log"
echo "Building the benchmarks in $build (log: $log)" >&2
if ! { cmake -S . -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DZUVO_WERROR=ON -DZUVO_BUILD_BENCH=ON &&
    cmake --build "$build" --target zuvo_bench_micro zuvo_bench_transfer zuvo_bench_server zuvo_bench_program; } >>"$log" 2>&1; then
    cat "$log" >&2
    exit 1
fi

rm -rf "$data"
mkdir -p "$data/pen/EBOOK" "$data/download"
data=$(cd "$data" && pwd)
bin=$(cd "$bin" && pwd)
book=$data/book.bnf
"$bin/zuvo_bench_transfer" make-book "$book" "$book_mib"

server_pid=
xvfb_pid=
cleanup() {
    if [ -n "$xvfb_pid" ]; then
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
        xvfb_pid=
    fi
    if [ -n "$server_pid" ]; then
        kill "$server_pid" 2>/dev/null || true
        wait "$server_pid" 2>/dev/null || true
        server_pid=
    fi
}
trap cleanup EXIT

# hyperfine with --runs 1 and the two commands repeated in turn: one timed run
# each, in the order given, each after its --prepare.
alternate() {
    local json=$1 prepare=$2 ours=$3 theirs=$4
    local args=()
    for ((round = 0; round < rounds; round++)); do
        args+=(-n ours "$ours" -n theirs "$theirs")
    done
    hyperfine --runs 1 --style basic --prepare "$prepare" --export-json "$json" "${args[@]}" >>"$log" 2>&1
}

echo "Copying a $book_mib MiB book $rounds times each: PenInstaller, cp + sync" >&2
alternate "$data/copy.json" "rm -f '$data'/pen/EBOOK/*; sync" \
    "'$bin/zuvo_bench_transfer' install '$book' '$data/pen' '$data/install.jsonl'" \
    "cp '$book' '$data/pen/EBOOK/cp.bnf' && sync '$data/pen/EBOOK/cp.bnf'"

echo "Downloading a $book_mib MiB book $rounds times each: BookDownloader, curl" >&2
"$bin/zuvo_bench_server" "$book" >"$data/server.out" 2>>"$log" &
server_pid=$!
for _ in $(seq 100); do
    [ -f "$data/server.out" ] && [ "$(wc -l <"$data/server.out")" -ge 2 ] && break
    sleep 0.1
done
url=$(sed -n 1p "$data/server.out")
ca=$(sed -n 2p "$data/server.out")
[ -n "$ca" ] || { echo "the HTTPS server did not start; see $log" >&2; exit 1; }
curl -sS --fail --cacert "$ca" -o /dev/null "$url"
alternate "$data/download.json" "rm -rf '$data/download'; mkdir '$data/download'; sync" \
    "'$bin/zuvo_bench_transfer' download '$url' '$ca' '$data/download' '$data/download.jsonl'" \
    "curl -sS --fail --cacert '$ca' -o '$data/download/curl.bnf' '$url'"
cleanup

echo "Starting the desktop program $rounds times under Xvfb and installing a book from its dialog" >&2
"$bin/zuvo_bench_transfer" make-catalog "$data/catalog.json" 500 @BOOK_URL@
"$bin/zuvo_bench_server" "$book" "$data/catalog.json" >"$data/site.out" 2>>"$log" &
server_pid=$!
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$data/display" >>"$log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do
    [ -s "$data/display" ] && [ -f "$data/site.out" ] && [ "$(wc -l <"$data/site.out")" -ge 3 ] && break
    sleep 0.1
done
[ -s "$data/display" ] || { echo "Xvfb did not start; see $log" >&2; exit 1; }
mkdir -p -m 700 "$data/runtime"
for ((round = 0; round < rounds; round++)); do
    # A fresh start each time: an empty pen on drive E, no caches.
    rm -rf "$data/drives" "$data/appdata"
    mkdir -p "$data/drives/E/EBOOK" "$data/drives/E/LST" "$data/appdata"
    printf '\0\0\0\0\0\0\0\0\0\0\0\0\377' >"$data/drives/E/LST/oprfiles.lst"
    sync
    echo "{\"startNs\":\"$(date +%s%N)\"}" >>"$data/program-start.jsonl"
    DISPLAY=":$(tr -d '\n' <"$data/display")" QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$data/runtime" \
        ZUVO_DRIVES_DIR="$data/drives" LOCALAPPDATA="$data/appdata" \
        ZUVO_SITE_HOST="$(sed -n 3p "$data/site.out")" ZUVO_CA_BUNDLE="$(sed -n 2p "$data/site.out")" \
        "$bin/zuvo_bench_program" "$data/program.jsonl" install >>"$log" 2>&1 ||
        { echo "the desktop program failed; see $log and $data/program.jsonl" >&2; exit 1; }
done
cleanup

echo "In-process rows, $rounds repetitions each, interleaved at random" >&2
"$bin/zuvo_bench_micro" --benchmark_repetitions="$rounds" --benchmark_enable_random_interleaving=true \
    --benchmark_min_time=0.3 --benchmark_out="$data/micro.json" --benchmark_out_format=json >>"$log" 2>&1

# ---- the table ----

median='sort | if length == 0 then null elif length % 2 == 1 then .[length / 2 | floor] else (.[length / 2 - 1] + .[length / 2]) / 2 end'
# Median seconds of one side of a hyperfine comparison.
side() { jq "[.results[] | select(.command == \"$2\") | .times[0]] | $median" "$1"; }
# Median milliseconds of one Google Benchmark row.
micro() {
    jq "[.benchmarks[] | select(.run_name == \"$1/real_time\" and .run_type == \"iteration\") | .real_time / 1000] | $median" \
        "$data/micro.json"
}
# The worst value of a report field, scaled.
worst() { jq -s "map(.$2) | max / $3" "$1"; }
# Every run's value of a report field, rounded to 1 / $3.
runs() { jq -r -s "map(.$2 * $3 | round / $3 | tostring) | join(\", \")" "$1"; }
fmt() { LC_ALL=C printf "%.${2}f" "$1"; }
ratio() { LC_ALL=C awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
verdict() { LC_ALL=C awk -v v="$1" -v limit="$2" 'BEGIN { print (v <= limit ? "met" : "MISSED") }'; }
largest() { printf '%s\n' "$@" | sort -g | tail -1; }

if [ "$(jq -s 'map(select(.error)) | length' "$data/program.jsonl")" != 0 ]; then
    echo "the desktop program reported an error; see $data/program.jsonl" >&2
    exit 1
fi

copy_ours=$(side "$data/copy.json" ours)
copy_cp=$(side "$data/copy.json" theirs)
down_ours=$(side "$data/download.json" ours)
down_curl=$(side "$data/download.json" theirs)
copy_ratio=$(ratio "$copy_ours" "$copy_cp")
down_ratio=$(ratio "$down_ours" "$down_curl")
mem_copy=$(worst "$data/install.jsonl" peakGrowthBytes 1048576)
mem_down=$(worst "$data/download.jsonl" peakGrowthBytes 1048576)
gap_copy=$(worst "$data/install.jsonl" longestGapMs 1)
gap_down=$(worst "$data/download.jsonl" longestGapMs 1)
scan_ours=$(micro scan_26_drives/ours)
scan_min=$(micro scan_26_drives/minimal)
lib_ours=$(micro pen_library_1000/ours)
lib_min=$(micro pen_library_1000/minimal)
lib_ratio=$(ratio "$lib_ours" "$lib_min")
parse_ours=$(micro catalog_parse_10000/ours)
search_many=$(micro search_10000/many)
search_none=$(micro search_10000/none)
search_max=$(largest "$search_many" "$search_none")
# Start-up: from just before each start to its first painted window.
startup=$(jq -n --slurpfile a "$data/program-start.jsonl" --slurpfile b "$data/program.jsonl" \
    "[range(0; \$a | length) as \$i | ((\$b[\$i].firstPaintNs | tonumber) - (\$a[\$i].startNs | tonumber)) / 1e9] | $median")
idle=$(worst "$data/program.jsonl" idleBytes 1048576)
pmem_copy=$(worst "$data/program.jsonl" installPeakGrowthBytes 1048576)
pmem_down=$(worst "$data/program.jsonl" downloadPeakGrowthBytes 1048576)
pgap_copy=$(worst "$data/program.jsonl" installLongestGapMs 1)
pgap_down=$(worst "$data/program.jsonl" downloadLongestGapMs 1)
mem_max=$(largest "$mem_copy" "$mem_down" "$pmem_copy" "$pmem_down")
gap_max=$(largest "$gap_copy" "$gap_down" "$pgap_copy" "$pgap_down")

cpu=$(LC_ALL=C lscpu | sed -n 's/^Model name: *//p' | head -1)
memory=$(awk '/^MemTotal/ { printf "%.0f GiB", $2 / 1048576 }' /proc/meminfo)
echo
echo "$(date -u '+%Y-%m-%d %H:%M UTC'); $cpu, $(nproc) cores, $memory, Linux $(uname -r); load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "Medians of $rounds runs of each side; memory and gap: the worst run."
echo
echo "| Row | Ours | Compared with | Ratio | Target | Verdict |"
echo "|---|---|---|---|---|---|"
echo "| Copy a $book_mib MiB book onto a pen folder, with flush and verification | PenInstaller::install $(fmt "$copy_ours" 3) s | cp then sync of the same file: $(fmt "$copy_cp" 3) s | $copy_ratio | ratio ≤ 1.15 | $(verdict "$copy_ratio" 1.15) |"
echo "| Download a $book_mib MiB book from a local HTTPS server | BookDownloader::download $(fmt "$down_ours" 3) s | curl writing the same file: $(fmt "$down_curl" 3) s | $down_ratio | ratio ≤ 1.15 | $(verdict "$down_ratio" 1.15) |"
echo "| Peak resident memory growth over idle during the transfers | alone: copy $(fmt "$mem_copy" 1) MiB, download $(fmt "$mem_down" 1) MiB; in the running program: copy $(fmt "$pmem_copy" 1) MiB, download $(fmt "$pmem_down" 1) MiB | — | — | ≤ 32 MiB | $(verdict "$mem_max" 32) |"
echo "| Longest gap of a 10 ms event-loop timer during the transfers | alone: copy $(fmt "$gap_copy" 1) ms, download $(fmt "$gap_down" 1) ms; in the running program: copy $(fmt "$pgap_copy" 1) ms, download $(fmt "$pgap_down" 1) ms | — | — | ≤ 50 ms | $(verdict "$gap_max" 50) |"
echo "| Scan of 26 simulated drives with 3 pens, facts cached | DeviceDetector::scanDrives $(fmt "$scan_ours" 3) ms | minimal loop, same tests and reads: $(fmt "$scan_min" 3) ms | $(ratio "$scan_ours" "$scan_min") | median ≤ 5 ms | $(verdict "$scan_ours" 5) |"
echo "| Reading a pen of 1,000 books | PenLibrary::read $(fmt "$lib_ours" 2) ms | minimal loop, 280 bytes and the length of each: $(fmt "$lib_min" 2) ms | $lib_ratio | ratio ≤ 3 | $(verdict "$lib_ratio" 3) |"
echo "| Parsing a catalog of 10,000 books | BookApiClient::parse $(fmt "$parse_ours" 2) ms | — | — | ≤ 30 ms | $(verdict "$parse_ours" 30) |"
echo "| Filtering 10,000 books for one keystroke | ui::filterBooks: \"m\" (keeps many) $(fmt "$search_many" 2) ms, a text that keeps none $(fmt "$search_none" 2) ms | — | — | ≤ 5 ms | $(verdict "$search_max" 5) |"
echo "| Program start to the first painted window, under Xvfb | the program's application object, window and page $(fmt "$startup" 3) s | — | — | ≤ 1 s | $(verdict "$startup" 1) |"
echo "| Idle memory of the program (catalog of 500 books shown, a pen found) | resident $(fmt "$idle" 1) MiB | — | — | ≤ 120 MiB | $(verdict "$idle" 120) |"
echo
echo "Longest event-loop gap of each run, in ms: alone, copy $(runs "$data/install.jsonl" longestGapMs 10); download $(runs "$data/download.jsonl" longestGapMs 10); in the running program, copy $(runs "$data/program.jsonl" installLongestGapMs 10); download $(runs "$data/program.jsonl" downloadLongestGapMs 10)."
echo "Transfer times in the running program, in s (from the click on \"Kaleme Yükle\"): download $(runs "$data/program.jsonl" downloadSeconds 100); copy $(runs "$data/program.jsonl" installSeconds 100)."
