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
# limits (memory, event-loop gap) the worst run. A real pen is another file
# system than the download folder: as root, the pen rows use a tmpfs mounted
# here; where mounting is refused, those rows say so and are left out.
set -euo pipefail
cd "$(dirname "$0")/.."

rounds=${ZUVO_BENCH_ROUNDS:-7}
book_mib=256
# The large catalog's rows name it "10,000 books".
catalog_books=10000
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

removable=$data/removable
if mountpoint -q "$removable" 2>/dev/null; then
    umount "$removable"
fi
rm -rf "$data"
mkdir -p "$data/pen/EBOOK" "$data/download" "$removable"
data=$(cd "$data" && pwd)
bin=$(cd "$bin" && pwd)
removable=$data/removable
book=$data/book.bnf
"$bin/zuvo_bench_transfer" make-book "$book" "$book_mib"

server_pid=
xvfb_pid=
mounted=
# The site's authority in the system's store, while the download rows run.
store_entry=/usr/local/share/ca-certificates/zuvo-bench-site.crt
trusted=
stop_helpers() {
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
untrust() {
    if [ -n "$trusted" ]; then
        rm -f "$store_entry"
        update-ca-certificates --fresh >>"$log" 2>&1 || true
        trusted=
    fi
}
cleanup() {
    stop_helpers
    untrust
    if [ -n "$mounted" ]; then
        umount "$removable" 2>/dev/null || true
        mounted=
    fi
}
trap cleanup EXIT

# The pen on a file system of its own, as a USB stick is: no in-kernel shortcut
# from the download folder's file system, and a flush that writes only the pen.
if mount -t tmpfs -o size=$((2 * book_mib + 64))m zuvo-bench-pen "$removable" 2>"$data/mount.err"; then
    mounted=yes
    mkdir -p "$removable/pen/EBOOK"
    pen_fs_note=
else
    pen_fs_note="skipped: no separate file system for the pen ($(tr -d '\n' <"$data/mount.err"); mounting a tmpfs needs root)"
    echo "$pen_fs_note" >&2
fi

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

# Starts the HTTPS server with the given options; its lines: book address, CA
# bundle, host and port, paced book address.
start_server() {
    local out=$1
    shift
    "$bin/zuvo_bench_server" "$@" >"$out" 2>>"$log" &
    server_pid=$!
    for _ in $(seq 100); do
        [ -f "$out" ] && [ "$(wc -l <"$out")" -ge 4 ] && return 0
        sleep 0.1
    done
    echo "the HTTPS server did not start; see $log" >&2
    exit 1
}

# Every install reads its copy back from the pen, not from the system's cache, and
# compares it byte for byte; so cp and sync are followed by the same: the copy's
# cached pages dropped (dd with nocache and no data), then cmp.
cp_sync_cmp() { echo "cp '$book' '$1' && sync '$1' && dd if='$1' iflag=nocache count=0 status=none && cmp '$book' '$1'"; }
if [ -n "$mounted" ]; then
    echo "Copying and verifying a $book_mib MiB book $rounds times each onto a pen on its own file system: PenInstaller, cp + sync + cmp" >&2
    alternate "$data/copy-pen.json" "rm -f '$removable'/pen/EBOOK/*" \
        "'$bin/zuvo_bench_transfer' install '$book' '$removable/pen' '$data/install-pen.jsonl'" \
        "$(cp_sync_cmp "$removable/pen/EBOOK/cp.bnf")"
fi
echo "Copying and verifying a $book_mib MiB book $rounds times each into a folder of the same file system: PenInstaller, cp + sync + cmp" >&2
alternate "$data/copy-same.json" "rm -f '$data'/pen/EBOOK/*; sync" \
    "'$bin/zuvo_bench_transfer' install '$book' '$data/pen' '$data/install-same.jsonl'" \
    "$(cp_sync_cmp "$data/pen/EBOOK/cp.bnf")"

start_server "$data/server.out" --paced "$book" "$book"
url=$(sed -n 1p "$data/server.out")
ca=$(sed -n 2p "$data/server.out")
paced_url=$(sed -n 4p "$data/server.out")
# Both sides trust what a parent's computer trusts, the system's store, which
# holds the site's authority for these rows (as root; removed again at the end).
download_note=
if [ "$(id -u)" -eq 0 ] && command -v update-ca-certificates >/dev/null; then
    cp "$ca" "$store_entry"
    trusted=yes
    update-ca-certificates >>"$log" 2>&1
else
    download_note="skipped: adding the site's authority to the system's store needs root and update-ca-certificates"
    echo "$download_note" >&2
fi
if [ -n "$trusted" ]; then
    echo "Downloading a $book_mib MiB book $rounds times each at full speed and over a paced link (about 3 minutes): BookDownloader, curl + sync" >&2
    curl -sS --fail -o /dev/null "$url"
    curl_sync() { echo "curl -sS --fail -o '$data/download/curl.bnf' '$1' && sync '$data/download/curl.bnf'"; }
    alternate "$data/download.json" "rm -rf '$data/download'; mkdir '$data/download'; sync" \
        "'$bin/zuvo_bench_transfer' download '$url' '$data/download' '$data/download.jsonl'" \
        "$(curl_sync "$url")"
    alternate "$data/download-paced.json" "rm -rf '$data/download'; mkdir '$data/download'; sync" \
        "'$bin/zuvo_bench_transfer' download '$paced_url' '$data/download' '$data/download-paced.jsonl'" \
        "$(curl_sync "$paced_url")"
fi
untrust
stop_helpers

Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$data/display" >>"$log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do
    [ -s "$data/display" ] && break
    sleep 0.1
done
[ -s "$data/display" ] || { echo "Xvfb did not start; see $log" >&2; exit 1; }
mkdir -p -m 700 "$data/runtime"
# The pen of the running program is on the pen's file system too, where there is one.
drives=$data/drives
[ -z "$mounted" ] || drives=$removable/drives

# program <report> <start times> <with the site's authority: yes/no> [install | scroll]
program() {
    local report=$1 starts=$2 trusted=$3
    shift 3
    # A fresh start each time: an empty pen on drive E, no caches.
    rm -rf "$drives" "$data/appdata"
    mkdir -p "$drives/E/EBOOK" "$drives/E/LST" "$data/appdata"
    printf '\0\0\0\0\0\0\0\0\0\0\0\0\377' >"$drives/E/LST/oprfiles.lst"
    sync
    local environment=(DISPLAY=":$(tr -d '\n' <"$data/display")" QT_QPA_PLATFORM=xcb
        XDG_RUNTIME_DIR="$data/runtime" ZUVO_DRIVES_DIR="$drives" LOCALAPPDATA="$data/appdata"
        ZUVO_SITE_HOST="$(sed -n 3p "$data/site.out")")
    if [ "$trusted" = yes ]; then
        environment+=(ZUVO_CA_BUNDLE="$(sed -n 2p "$data/site.out")")
    fi
    echo "{\"startNs\":\"$(date +%s%N)\"}" >>"$starts"
    env "${environment[@]}" "$bin/zuvo_bench_program" "$report" "$@" >>"$log" 2>&1 ||
        { echo "the desktop program failed; see $log and $report" >&2; exit 1; }
}

echo "Starting the desktop program $rounds times under Xvfb and installing a book from its dialog; $rounds times without the site's authority" >&2
"$bin/zuvo_bench_transfer" make-catalog "$data/catalog.json" 500 @BOOK_URL@
start_server "$data/site.out" --catalog "$data/catalog.json" "$book"
for ((round = 0; round < rounds; round++)); do
    program "$data/program.jsonl" "$data/program-start.jsonl" yes install
    program "$data/program-plain.jsonl" "$data/program-plain-start.jsonl" no
done
kill "$server_pid" && wait "$server_pid" 2>/dev/null || true
server_pid=

echo "Starting the desktop program with a catalog of 10,000 books with covers and scrolling to its end (about a minute)" >&2
"$bin/zuvo_bench_transfer" make-catalog "$data/catalog-large.json" "$catalog_books" @BOOK_URL@ "@SITE@/cover.jpg?book=%1"
start_server "$data/site.out" --catalog "$data/catalog-large.json" "$book"
program "$data/program-large.jsonl" "$data/program-large-start.jsonl" yes scroll
stop_helpers

echo "In-process rows, $rounds repetitions each, interleaved at random" >&2
"$bin/zuvo_bench_micro" --benchmark_repetitions="$rounds" --benchmark_enable_random_interleaving=true \
    --benchmark_min_time=0.3 --benchmark_out="$data/micro.json" --benchmark_out_format=json >>"$log" 2>&1

# ---- the table ----

median='sort | if length == 0 then null elif length % 2 == 1 then .[length / 2 | floor] else (.[length / 2 - 1] + .[length / 2]) / 2 end'
# Median seconds of one side of a hyperfine comparison, and of its processor time (user and system).
side() { jq "[.results[] | select(.command == \"$2\") | .times[0]] | $median" "$1"; }
side_cpu() { jq "[.results[] | select(.command == \"$2\") | .user + .system] | $median" "$1"; }
# Median milliseconds of one Google Benchmark row.
micro() {
    jq "[.benchmarks[] | select(.run_name == \"$1/real_time\" and .run_type == \"iteration\") | .real_time / 1000] | $median" \
        "$data/micro.json"
}
# The median and the worst of a report field, scaled.
field_median() { jq -s "map(.$2) | $median | . / $3" "$1"; }
worst() { jq -s "map(.$2) | max / $3" "$1"; }
# Every run's value of a report field, rounded to 1 / $3.
runs() { jq -r -s "map(.$2 * $3 | round / $3 | tostring) | join(\", \")" "$1"; }
# Median seconds from just before each start to its first painted window.
first_paint() {
    jq -n --slurpfile a "$1" --slurpfile b "$2" \
        "[range(0; \$a | length) as \$i | ((\$b[\$i].firstPaintNs | tonumber) - (\$a[\$i].startNs | tonumber)) / 1e9] | $median"
}
fmt() { LC_ALL=C printf "%.${2}f" "$1"; }
ratio() { LC_ALL=C awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
verdict() { LC_ALL=C awk -v v="$1" -v limit="$2" 'BEGIN { print (v <= limit ? "met" : "MISSED") }'; }
# Met when both values are within their limits: verdict2 <value> <limit> <value> <limit>.
verdict2() { LC_ALL=C awk -v a="$1" -v la="$2" -v b="$3" -v lb="$4" 'BEGIN { print (a <= la && b <= lb ? "met" : "MISSED") }'; }
largest() { printf '%s\n' "$@" | sort -g | tail -1; }

for report in program program-plain program-large; do
    if [ "$(jq -s 'map(select(.error)) | length' "$data/$report.jsonl")" != 0 ]; then
        echo "the desktop program reported an error; see $data/$report.jsonl" >&2
        exit 1
    fi
done

same_ours=$(side "$data/copy-same.json" ours)
same_cp=$(side "$data/copy-same.json" theirs)
same_ratio=$(ratio "$same_ours" "$same_cp")
download_reports=()
if [ -z "$download_note" ]; then
    download_reports=("$data/download.jsonl" "$data/download-paced.jsonl")
    down_ours=$(side "$data/download.json" ours)
    down_curl=$(side "$data/download.json" theirs)
    down_ratio=$(ratio "$down_ours" "$down_curl")
    down_cpu_ours=$(side_cpu "$data/download.json" ours)
    down_cpu_curl=$(side_cpu "$data/download.json" theirs)
    down_cpu_ratio=$(ratio "$down_cpu_ours" "$down_cpu_curl")
    paced_ours=$(side "$data/download-paced.json" ours)
    paced_curl=$(side "$data/download-paced.json" theirs)
    paced_ratio=$(ratio "$paced_ours" "$paced_curl")
    paced_cpu_ours=$(side_cpu "$data/download-paced.json" ours)
    paced_cpu_curl=$(side_cpu "$data/download-paced.json" theirs)
fi
copy_reports=("$data/install-same.jsonl")
if [ -n "$mounted" ]; then
    pen_ours=$(side "$data/copy-pen.json" ours)
    pen_cp=$(side "$data/copy-pen.json" theirs)
    pen_ratio=$(ratio "$pen_ours" "$pen_cp")
    copy_reports+=("$data/install-pen.jsonl")
    alone_copy_report=$data/install-pen.jsonl
else
    alone_copy_report=$data/install-same.jsonl
fi
mem_copy=$(largest $(for r in "${copy_reports[@]}"; do worst "$r" peakGrowthBytes 1048576; done))
gap_copy=$(largest $(for r in "${copy_reports[@]}"; do worst "$r" longestGapMs 1; done))
mem_down=$(largest 0 $(for r in "${download_reports[@]}"; do worst "$r" peakGrowthBytes 1048576; done))
gap_down=$(largest 0 $(for r in "${download_reports[@]}"; do worst "$r" longestGapMs 1; done))
pmem_copy=$(worst "$data/program.jsonl" installPeakGrowthBytes 1048576)
pmem_down=$(worst "$data/program.jsonl" downloadPeakGrowthBytes 1048576)
pgap_copy=$(worst "$data/program.jsonl" installLongestGapMs 1)
pgap_down=$(worst "$data/program.jsonl" downloadLongestGapMs 1)
mem_max=$(largest "$mem_copy" "$mem_down" "$pmem_copy" "$pmem_down")
gap_max=$(largest "$gap_copy" "$gap_down" "$pgap_copy" "$pgap_down")
# In the running program against alone, both timed from inside the process.
alone_copy=$(field_median "$alone_copy_report" seconds 1)
in_copy=$(field_median "$data/program.jsonl" installSeconds 1)
in_down=$(field_median "$data/program.jsonl" downloadSeconds 1)
in_copy_ratio=$(ratio "$in_copy" "$alone_copy")
if [ -z "$download_note" ]; then
    alone_down=$(field_median "$data/download.jsonl" seconds 1)
    in_down_ratio=$(ratio "$in_down" "$alone_down")
fi
scan_ours=$(micro scan_26_drives/ours)
scan_min=$(micro scan_26_drives/minimal)
lib_ours=$(micro pen_library_1000/ours)
lib_min=$(micro pen_library_1000/minimal)
lib_ratio=$(ratio "$lib_ours" "$lib_min")
parse_ours=$(micro catalog_parse_10000/ours)
marks=$(micro pen_marks_10000/ours)
search_many=$(micro search_10000/many)
search_none=$(micro search_10000/none)
search_max=$(largest "$search_many" "$search_none")
startup=$(first_paint "$data/program-start.jsonl" "$data/program.jsonl")
startup_plain=$(first_paint "$data/program-plain-start.jsonl" "$data/program-plain.jsonl")
startup_max=$(largest "$startup" "$startup_plain")
idle=$(worst "$data/program.jsonl" idleBytes 1048576)
large_idle=$(worst "$data/program-large.jsonl" idleBytes 1048576)
large_scrolled=$(worst "$data/program-large.jsonl" scrolledBytes 1048576)
large_covers=$(worst "$data/program-large.jsonl" keptCoverBytes 1048576)
large_fetches=$(jq -s 'map(.coverFetches) | max' "$data/program-large.jsonl")
large_max=$(largest "$large_idle" "$large_scrolled")

cpu=$(LC_ALL=C lscpu | sed -n 's/^Model name: *//p' | head -1)
memory=$(awk '/^MemTotal/ { printf "%.0f GiB", $2 / 1048576 }' /proc/meminfo)
echo
echo "$(date -u '+%Y-%m-%d %H:%M UTC'); $cpu, $(nproc) cores, $memory, Linux $(uname -r); load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "Medians of $rounds runs of each side; memory and gap: the worst run."
echo
echo "| Row | Ours | Compared with | Ratio | Target | Verdict |"
echo "|---|---|---|---|---|---|"
if [ -n "$mounted" ]; then
    echo "| Copy a $book_mib MiB book onto a pen on a file system of its own (a tmpfs), with flush and byte-for-byte verification | PenInstaller::install (the copy read back from the pen and compared with the source) $(fmt "$pen_ours" 3) s | cp, sync, the copy's cached pages dropped, then cmp of the source and the copy: $(fmt "$pen_cp" 3) s | $pen_ratio | ratio ≤ 1.05 | $(verdict "$pen_ratio" 1.05) |"
else
    echo "| Copy a $book_mib MiB book onto a pen on a file system of its own, with flush and byte-for-byte verification | $pen_fs_note | — | — | ratio ≤ 1.05 | skipped |"
fi
echo "| Copy a $book_mib MiB book into a folder on the book's own file system (cp copies inside the kernel there), with flush and verification | PenInstaller::install $(fmt "$same_ours" 3) s | cp, sync, the copy's cached pages dropped, then cmp: $(fmt "$same_cp" 3) s | $same_ratio | — (a pen is always another file system) | information |"
if [ -z "$download_note" ]; then
    echo "| Download a $book_mib MiB book from a local HTTPS server, both sides trusting the system's store | BookDownloader::download $(fmt "$down_ours" 3) s, processor $(fmt "$down_cpu_ours" 3) s | curl, then sync of the file: $(fmt "$down_curl" 3) s, processor $(fmt "$down_cpu_curl" 3) s | time $down_ratio, processor $down_cpu_ratio | time ≤ 1.15, processor ≤ 1.3 | $(verdict2 "$down_ratio" 1.15 "$down_cpu_ratio" 1.3) |"
    echo "| Download a $book_mib MiB book over a link paced to about 20 MiB/s, as a home connection brings it | BookDownloader::download $(fmt "$paced_ours" 3) s, processor $(fmt "$paced_cpu_ours" 3) s | curl and sync, as above: $(fmt "$paced_curl" 3) s, processor $(fmt "$paced_cpu_curl" 3) s | $paced_ratio | ratio ≤ 1.03 | $(verdict "$paced_ratio" 1.03) |"
    echo "| Transfers in the running program against alone (from inside each process) | copy $(fmt "$in_copy" 3) s, download $(fmt "$in_down" 3) s | alone: copy $(fmt "$alone_copy" 3) s, download $(fmt "$alone_down" 3) s | copy $in_copy_ratio, download $in_down_ratio | copy ≤ 1.10, download ≤ 1.05 | $(verdict2 "$in_copy_ratio" 1.10 "$in_down_ratio" 1.05) |"
else
    echo "| Download a $book_mib MiB book from a local HTTPS server, and over a paced link | $download_note | — | — | time ≤ 1.15, processor ≤ 1.3; paced ≤ 1.03 | skipped |"
    echo "| Transfers in the running program against alone (from inside each process) | copy $(fmt "$in_copy" 3) s, download $(fmt "$in_down" 3) s | alone: copy $(fmt "$alone_copy" 3) s | copy $in_copy_ratio | copy ≤ 1.10, download ≤ 1.05 | $(verdict "$in_copy_ratio" 1.10) (download skipped) |"
fi
echo "| Peak resident memory growth over idle during the transfers | alone: copy $(fmt "$mem_copy" 1) MiB, download $(fmt "$mem_down" 1) MiB; in the running program: copy $(fmt "$pmem_copy" 1) MiB, download $(fmt "$pmem_down" 1) MiB | — | — | ≤ 32 MiB | $(verdict "$mem_max" 32) |"
echo "| Longest gap of a 10 ms event-loop timer during the transfers | alone: copy $(fmt "$gap_copy" 1) ms, download $(fmt "$gap_down" 1) ms; in the running program: copy $(fmt "$pgap_copy" 1) ms, download $(fmt "$pgap_down" 1) ms | — | — | ≤ 33 ms in every run | $(verdict "$gap_max" 33) |"
echo "| Scan of 26 simulated drives with 3 pens, facts cached | DeviceDetector::scanDrives $(fmt "$scan_ours" 3) ms | minimal loop, same tests and reads: $(fmt "$scan_min" 3) ms | $(ratio "$scan_ours" "$scan_min") | median ≤ 5 ms | $(verdict "$scan_ours" 5) |"
echo "| Reading a pen of 1,000 books | PenLibrary::read $(fmt "$lib_ours" 2) ms | minimal loop, 280 bytes and the length of each: $(fmt "$lib_min" 2) ms | $lib_ratio | — (a USB pen's reads dominate) | information |"
echo "| Parsing a catalog reply of 10,000 books, strict UTF-8 check included | BookApiClient::parse $(fmt "$parse_ours" 2) ms | — | — | ≤ 30 ms | $(verdict "$parse_ours" 30) |"
echo "| Marking 10,000 catalog books against a pen of 1,000 (on the window's loop, after each read of the pen or the catalog) | CatalogMarks::setPen (both marks) $(fmt "$marks" 2) ms | — | — | ≤ 16 ms | $(verdict "$marks" 16) |"
echo "| Filtering 10,000 books for one keystroke | ui::filterBooks: \"m\" (keeps many) $(fmt "$search_many" 2) ms, a text that keeps none $(fmt "$search_none" 2) ms | — | — | ≤ 5 ms | $(verdict "$search_max" 5) |"
echo "| Program start to the first painted window, under Xvfb | with ZUVO_CA_BUNDLE $(fmt "$startup" 3) s, without $(fmt "$startup_plain" 3) s | — | — | ≤ 0.30 s | $(verdict "$startup_max" 0.30) |"
echo "| Idle memory of the program (catalog of 500 books shown, a pen found) | resident $(fmt "$idle" 1) MiB | — | — | ≤ 120 MiB | $(verdict "$idle" 120) |"
echo "| Memory of the program with a catalog of 10,000 books with covers | resident after the first screen $(fmt "$large_idle" 1) MiB; after scrolling to the last book $(fmt "$large_scrolled" 1) MiB ($large_fetches covers fetched, $(fmt "$large_covers" 1) MiB of them kept) | — | — | ≤ 200 MiB | $(verdict "$large_max" 200) |"
echo
echo "Longest event-loop gap of each run, in ms: alone, copy $(runs "$alone_copy_report" longestGapMs 10); download $([ -n "$download_note" ] && echo skipped || runs "$data/download.jsonl" longestGapMs 10); in the running program, copy $(runs "$data/program.jsonl" installLongestGapMs 10); download $(runs "$data/program.jsonl" downloadLongestGapMs 10)."
echo "Transfer times from inside the process, in s: alone, copy $(runs "$alone_copy_report" seconds 1000); download $([ -n "$download_note" ] && echo skipped || runs "$data/download.jsonl" seconds 1000); in the running program (from the click on \"Kaleme Yükle\"), download $(runs "$data/program.jsonl" downloadSeconds 1000); copy $(runs "$data/program.jsonl" installSeconds 1000)."
