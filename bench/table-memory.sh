#!/usr/bin/env bash
# Peak memory of the search table's build and of a search through it, over
# the generated indexes of 1M, 4M and 16M lines, measured with
# /usr/bin/time -v on k738-search (--prepare, then two searches), and of an
# index of random kanji names (K738_TABLE_KANJI_LINES lines, 2000000). A
# search stays flat as the index grows; the build is bounded.
#   bench/table-memory.sh BUILD_FOLDER
# K738_TABLE_LINES picks the sizes, K738_BENCH_CACHE keeps the indexes (the
# same files as bench/table_bench's). Fails when a build peaks over
# K738_BUILD_BUDGET_MB (256).
set -uo pipefail
build=$(realpath "${1:?usage: table-memory.sh BUILD_FOLDER}")
cache=${K738_BENCH_CACHE:-$build/bench-cache}
budget=${K738_BUILD_BUDGET_MB:-256}
search="$build/tools/k738-search"
[ -x /usr/bin/time ] || { echo "table-memory: /usr/bin/time is missing (apt-get install time)" >&2; exit 1; }
mkdir -p "$cache"

peak_kb() { sed -n 's/^\s*Maximum resident set size (kbytes): //p' "$1"; }
status=0
# The index of LABEL (made by k738-gen with ARGS when missing), its build and
# the searches.
measure() {  # measure INDEX LABEL "GEN ARGS" SEARCH...
    local index=$1 label=$2 gen=$3 run args kb seconds
    shift 3
    if [ ! -f "$index" ]; then
        # shellcheck disable=SC2086
        "$build/tools/k738-gen" $gen --out "$index.part" && mv "$index.part" "$index" || exit 1
    fi
    for run in prepare "$@"; do
        args=(--index "$index" --count -- "$run")
        [ "$run" = prepare ] && args=(--prepare --index "$index")
        /usr/bin/time -v -o "$cache/memory.time" "$search" "${args[@]}" >/dev/null || { status=1; continue; }
        kb=$(peak_kb "$cache/memory.time")
        seconds=$(sed -n 's/^\s*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$cache/memory.time")
        printf '%-14s %-16s %10s %8s\n' "$label" "$run" "$kb" "$seconds"
        if [ "$run" = prepare ] && [ "$kb" -gt $((budget * 1024)) ]; then
            echo "table-memory: the build of $label peaked over $budget MB" >&2
            status=1
        fi
    done
    awk -v label="$label" -v t="$(stat -c %s "$index.tbl")" -v i="$(stat -c %s "$index")" \
        'BEGIN { printf "%-14s table: %.1f %% of the index\n", label, 100 * t / i }'
}
printf '%-14s %-16s %10s %8s\n' lines run "peak kB" seconds
for lines in ${K738_TABLE_LINES:-1000000 4000000 16000000}; do
    measure "$cache/index_$lines.txt" "$lines" "--lines $lines --seed 1" "2016031" "pdf 20160"
done
# Names of random kanji, nearly every pair of characters new: the build
# stays bounded and the table small all the same.
kanji=${K738_TABLE_KANJI_LINES:-2000000}
measure "$cache/kanji_$kanji.txt" "kanji $kanji" "--lines $kanji --seed 1 --kanji" "灯舗"  # two kanji of its first line
rm -f "$cache/memory.time"
exit "$status"
