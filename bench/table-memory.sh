#!/usr/bin/env bash
# Peak memory of the search table's build and of a search through it, over
# the generated indexes of 1M, 4M and 16M lines, measured with
# /usr/bin/time -v on k738-search (--prepare, then two searches). A search
# stays flat as the index grows; the build is bounded.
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
printf '%-10s %-16s %10s %8s\n' lines run "peak kB" seconds
for lines in ${K738_TABLE_LINES:-1000000 4000000 16000000}; do
    index="$cache/index_$lines.txt"
    if [ ! -f "$index" ]; then
        "$build/tools/k738-gen" --lines "$lines" --seed 1 --out "$index.part" && mv "$index.part" "$index" || exit 1
    fi
    for run in prepare "2016031" "pdf 20160"; do
        args=(--index "$index" --count -- "$run")
        [ "$run" = prepare ] && args=(--prepare --index "$index")
        /usr/bin/time -v -o "$cache/memory.time" "$search" "${args[@]}" >/dev/null || { status=1; continue; }
        kb=$(peak_kb "$cache/memory.time")
        seconds=$(sed -n 's/^\s*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$cache/memory.time")
        printf '%-10s %-16s %10s %8s\n' "$lines" "$run" "$kb" "$seconds"
        if [ "$run" = prepare ] && [ "$kb" -gt $((budget * 1024)) ]; then
            echo "table-memory: the build of $lines lines peaked over $budget MB" >&2
            status=1
        fi
    done
done
rm -f "$cache/memory.time"
exit "$status"
