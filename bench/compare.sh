#!/usr/bin/env bash
# Side-by-side timing of k738-search against ripgrep on generated indexes.
#   bench/compare.sh BUILD_FOLDER
# Env: RUNS (runs per median, default 7), SIZES (default "1000000 4000000"),
# MAX_THREADS (end of the thread curve, default: the cores present).
set -euo pipefail

build=${1:?usage: compare.sh BUILD_FOLDER}
gen="$build/tools/k738-gen"
search="$build/tools/k738-search"
cache="$build/bench-cache"
runs=${RUNS:-7}
sizes=${SIZES:-"1000000 4000000"}
mkdir -p "$cache"
command -v rg >/dev/null || { echo "compare.sh: rg (ripgrep) is missing" >&2; exit 2; }

index_for() {  # lines -> path (generated once)
  local f="$cache/index_$1.txt"
  if [ ! -s "$f" ]; then
    "$gen" --lines "$1" --seed 1 --out "$f.part" && mv "$f.part" "$f"
  fi
  echo "$f"
}

median_ms() {  # command... -> median wall time in ms of $runs runs (after one warm-up)
  "$@" >/dev/null 2>&1 || true
  local times=() t0 t1
  for ((i = 0; i < runs; i++)); do
    t0=$(date +%s%N)
    "$@" >/dev/null 2>&1 || true
    t1=$(date +%s%N)
    times+=($(( (t1 - t0) / 1000 )))
  done
  printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {m=(NR%2)?a[(NR+1)/2]:(a[NR/2]+a[NR/2+1])/2; printf "%.1f", m/1000}'
}

cp932_regex() {  # UTF-8 text -> (?-u:\xHH...) literal over the CP932 bytes
  printf '(?-u:%s)' "$(printf '%s' "$1" | iconv -f UTF-8 -t CP932 | od -An -tx1 | tr -d ' \n' | sed 's/../\\x&/g')"
}

rg_raw() {  # index keyword -> rg over the raw bytes
  local kw=$2
  if printf '%s' "$kw" | LC_ALL=C grep -q '[^ -~]'; then
    rg -c -i -e "$(cp932_regex "$kw")" "$1"
  else
    rg -c -F -i -e "$kw" "$1"
  fi
}
count_raw() { rg_raw "$1" "$2" || echo 0; }

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'; }

echo "== k738-search --count vs ripgrep (median of $runs runs, ms; index in the page cache)"
printf '%-9s %-10s %8s | %9s %6s | %10s %7s | %s\n' lines keyword k738 "rg raw" ratio "rg sjis" speedup "hits (k738/rg sjis)"
declare -A cases=([ascii]="report" [japanese]="打合せメモ" [fullwidth]="ＩＳＯ" [two]="報告書 xlsx")
for n in $sizes; do
  idx=$(index_for "$n")
  cat "$idx" >/dev/null
  for name in ascii japanese fullwidth two; do
    kw=${cases[$name]}
    read -r -a words <<<"$kw"
    # rg on the raw bytes of the rarer keyword; rg with the decoder on the first.
    rarer=${words[0]}
    if [ "${#words[@]}" -gt 1 ]; then
      c0=$(count_raw "$idx" "${words[0]}"); c1=$(count_raw "$idx" "${words[1]}")
      [ "$c1" -lt "$c0" ] && rarer=${words[1]}
    fi
    tk=$(median_ms "$search" --index "$idx" --count -- "${words[@]}")
    tr=$(median_ms rg_raw "$idx" "$rarer")
    ts=$(median_ms rg -c -F -i --encoding shift_jis -e "$rarer" "$idx")
    hk=$("$search" --index "$idx" --count -- "${words[@]}" || true)
    hs=$(rg -c -F -i --encoding shift_jis -e "$rarer" "$idx" || echo 0)
    printf '%-9s %-10s %8s | %9s %6s | %10s %7s | %s/%s\n' "$n" "$name" "$tk" "$tr" "$(ratio "$tk" "$tr")x" \
      "$ts" "$(ratio "$ts" "$tk")x" "$hk" "$hs"
  done
done

echo
echo "== reference scanner (k738-search --reference --count report; median of 3 runs, ms)"
for n in $sizes; do
  idx=$(index_for "$n")
  tref=$(runs=3 median_ms "$search" --reference --index "$idx" --count report)
  tfast=$(median_ms "$search" --index "$idx" --count report)
  printf '%-9s reference %8s   default %8s   speedup %sx\n' "$n" "$tref" "$tfast" "$(ratio "$tref" "$tfast")"
done

echo
echo "== peak memory (maximum resident set, KB)"
declare -A peak
for n in $sizes; do
  idx=$(index_for "$n")
  peak[$n]=$(/usr/bin/time -v "$search" --index "$idx" --count report 2>&1 >/dev/null | awk -F: '/Maximum resident/ {gsub(/ /, "", $2); print $2}')
  peakref=$(/usr/bin/time -v "$search" --reference --index "$idx" --count report 2>&1 >/dev/null | awk -F: '/Maximum resident/ {gsub(/ /, "", $2); print $2}')
  printf '%-9s default %8s KB   reference %8s KB\n' "$n" "${peak[$n]}" "$peakref"
done
set -- $sizes
if [ $# -ge 2 ]; then
  printf 'growth %s -> %s lines: %sx\n' "$1" "${!#}" "$(ratio "${peak[${!#}]}" "${peak[$1]}")"
fi

echo
largest=${!#}
idx=$(index_for "$largest")
echo "== threads ($largest lines, keyword report; median of $runs runs, ms)"
cores=${MAX_THREADS:-$(nproc)}
t1=""
for ((t = 1; t <= cores; t++)); do
  tt=$(median_ms "$search" --threads "$t" --index "$idx" --count report)
  [ -z "$t1" ] && t1=$tt
  printf 'threads %3d %8s ms   speed %sx of 1 thread\n' "$t" "$tt" "$(ratio "$t1" "$tt")"
done
