#!/usr/bin/env bash
# k738-search against the floor of any scan (plain parallel readers of the
# same file) and against ripgrep, on generated indexes in the page cache.
#   bench/compare.sh BUILD_FOLDER
# Env: RUNS (alternating runs per median, default 5), SIZES (lines, default
# "1000000 4000000 16000000"), HOSTILE=0 skips the hostile-file checks.
# Prints the figures table of the README (ratios to the floor) at the end.
set -euo pipefail

build=${1:?usage: compare.sh BUILD_FOLDER}
gen="$build/tools/k738-gen"
search="$build/tools/k738-search"
cache="$build/bench-cache"
runs=${RUNS:-5}
sizes=${SIZES:-"1000000 4000000 16000000"}
cores=$(nproc)
readers=$((cores < 8 ? cores : 8))
mkdir -p "$cache"
command -v rg >/dev/null || { echo "compare.sh: rg (ripgrep) is missing" >&2; exit 2; }

index_for() {  # lines -> path (generated once)
  local f="$cache/index_$1.txt"
  if [ ! -s "$f" ]; then
    "$gen" --lines "$1" --seed 1 --out "$f.part" && mv "$f.part" "$f"
  fi
  echo "$f"
}

floor_read() {  # file -> $readers plain readers, one slice each, in parallel
  local size mb per i
  size=$(stat -c %s "$1")
  mb=$(((size + 1048575) / 1048576))
  per=$(((mb + readers - 1) / readers))
  for ((i = 0; i < readers; i++)); do
    dd if="$1" of=/dev/null bs=1M skip=$((i * per)) count=$per status=none &
  done
  wait
}

cp932_regex() {  # UTF-8 text -> (?-u:\xHH...) literal over the CP932 bytes
  printf '(?-u:%s)' "$(printf '%s' "$1" | iconv -f UTF-8 -t CP932 | od -An -tx1 | tr -d ' \n' | sed 's/../\\x&/g')"
}
rg_raw() {  # index keyword -> rg over the raw bytes
  if printf '%s' "$2" | LC_ALL=C grep -q '[^ -~]'; then rg -c -i -e "$(cp932_regex "$2")" "$1"; else rg -c -F -i -e "$2" "$1"; fi
}

now_us() { echo $(($(date +%s%N) / 1000)); }
median() { sort -n | awk '{a[NR]=$1} END {m=(NR%2)?a[(NR+1)/2]:(a[NR/2]+a[NR/2+1])/2; printf "%.1f", m/1000}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'; }
peak_kb() { /usr/bin/time -v "$@" 2>&1 >/dev/null | awk -F: '/Maximum resident/ {gsub(/ /, "", $2); print $2}'; }

# Commands of one measurement, each run in turn so that drift of the shared
# machine falls on all of them alike.
names=(floor default t1 fuzzy rgraw rgsjis)
measure() {  # index keyword -> sets ms[name] (medians)
  local idx=$1 kw=$2 i n t0 t1
  declare -gA ms
  declare -A samples
  run_one() {
    case $1 in
      floor) floor_read "$idx" ;;
      default) "$search" --index "$idx" --count -- "$kw" ;;
      t1) "$search" --threads 1 --index "$idx" --count -- "$kw" ;;
      fuzzy) "$search" --fuzzy --index "$idx" --count -- "$kw" ;;
      rgraw) rg_raw "$idx" "$kw" ;;
      rgsjis) rg -c -F -i --encoding shift_jis -e "$kw" "$idx" ;;
    esac
  }
  # Warm-up (ripgrep's decoder is slow enough to need none).
  for n in floor default t1 fuzzy rgraw; do run_one "$n" >/dev/null 2>&1 || true; done
  for ((i = 0; i < runs; i++)); do
    for n in "${names[@]}"; do
      t0=$(now_us); run_one "$n" >/dev/null 2>&1 || true; t1=$(now_us)
      samples[$n]+="$((t1 - t0)) "
    done
  done
  for n in "${names[@]}"; do ms[$n]=$(tr ' ' '\n' <<<"${samples[$n]}" | grep . | median); done
}

declare -A kws=([ascii]="report" [kanji]="打合せメモ")
table=()
echo "== k738-search --count against the floor ($readers parallel readers) and ripgrep"
echo "   median of $runs alternating runs, ms; in brackets: times the floor"
printf '%-9s %-6s %8s | %16s %16s %16s %8s | %16s %16s | %s\n' lines keyword floor default "--threads 1" "--fuzzy" "fz/exact" "rg -F -i raw" "rg shift_jis" "hits k738/reference/rg/fuzzy"
for n in $sizes; do
  idx=$(index_for "$n")
  cat "$idx" >/dev/null
  for name in ascii kanji; do
    kw=${kws[$name]}
    measure "$idx" "$kw"
    hk=$("$search" --index "$idx" --count -- "$kw" || true)
    href=$("$search" --reference --index "$idx" --count -- "$kw" || true)
    hr=$(rg_raw "$idx" "$kw" || echo 0)
    hf=$("$search" --fuzzy --index "$idx" --count -- "$kw" || true)
    cell() { printf '%7s (%5sx)' "${ms[$1]}" "$(ratio "${ms[$1]}" "${ms[floor]}")"; }
    printf '%-9s %-6s %8s | %16s %16s %16s %8s | %16s %16s | %s/%s/%s/%s\n' "$n" "$name" "${ms[floor]}" "$(cell default)" \
      "$(cell t1)" "$(cell fuzzy)" "$(ratio "${ms[fuzzy]}" "${ms[default]}")" "$(cell rgraw)" "$(cell rgsjis)" "$hk" "$href" "$hr" "$hf"
    [ "$hk" = "$href" ] || echo "   !! k738-search and the reference scanner disagree"
    table+=("| $n | $name | ${ms[floor]} | $(ratio "${ms[default]}" "${ms[floor]}") | $(ratio "${ms[t1]}" "${ms[floor]}") | $(ratio "${ms[fuzzy]}" "${ms[floor]}") | $(ratio "${ms[rgraw]}" "${ms[floor]}") | $(ratio "${ms[rgsjis]}" "${ms[floor]}") |")
  done
done

echo
echo "== peak memory of the default search (maximum resident set, KB)"
declare -A peak
for n in $sizes; do
  idx=$(index_for "$n")
  peak[$n]=$(peak_kb "$search" --index "$idx" --count report)
  printf '%-9s %8s KB   reference %8s KB\n' "$n" "${peak[$n]}" "$(peak_kb "$search" --reference --index "$idx" --count report)"
done
set -- $sizes
if [ $# -ge 2 ]; then
  printf 'growth %s -> %s lines: %sx\n' "$1" "${!#}" "$(ratio "${peak[${!#}]}" "${peak[$1]}")"
fi

echo
largest=${!#}
idx=$(index_for "$largest")
echo "== threads ($largest lines, keyword report; median of $runs runs, ms)"
curve=()
for t in 1 2 4 6 8 12 16 "$cores"; do
  [ "$t" -le "$cores" ] && curve+=("$t")
done
mapfile -t curve < <(printf '%s\n' "${curve[@]}" | sort -n | uniq)
t1=""
for t in "${curve[@]}"; do
  samples=""
  for ((i = 0; i < runs; i++)); do
    t0=$(now_us); "$search" --threads "$t" --index "$idx" --count report >/dev/null; tt=$(now_us)
    samples+="$((tt - t0)) "
  done
  m=$(tr ' ' '\n' <<<"$samples" | grep . | median)
  [ -z "$t1" ] && t1=$m
  printf 'threads %3d %8s ms   speed %sx of 1 thread\n' "$t" "$m" "$(ratio "$t1" "$m")"
done

echo
echo "== fixed cost of one search (one-line index; median of 21 runs, ms)"
one="$cache/one_line.txt"
printf '\\\\S\\report.txt\r\n' >"$one"
samples=""
for ((i = 0; i < 21; i++)); do
  t0=$(now_us); "$search" --index "$one" --count report >/dev/null; tt=$(now_us)
  samples+="$((tt - t0)) "
done
echo "whole process: $(tr ' ' '\n' <<<"$samples" | grep . | median) ms"

if [ "${HOSTILE:-1}" != 0 ]; then
  echo
  echo "== hostile index files (seconds, peak KB, answer; both scanners)"
  hostile="$cache/hostile"
  mkdir -p "$hostile"
  rm -f "$hostile/fifo"
  mkfifo "$hostile/fifo"
  # Sparse files: a 500 MB line of NUL bytes, and 2 GiB without a line end.
  rm -f "$hostile/nul_line.txt" "$hostile/no_end.txt"
  truncate -s 500M "$hostile/nul_line.txt"
  printf 'a\\report\r\n' >>"$hostile/nul_line.txt"
  truncate -s 2G "$hostile/no_end.txt"
  for f in "$hostile/fifo" /dev/zero /dev/urandom "$hostile" "$hostile/nul_line.txt" "$hostile/no_end.txt"; do
    for scanner in "" --reference; do
      t0=$(now_us)
      out=$(timeout 60 /usr/bin/time -v "$search" $scanner --index "$f" --count report 2>"$hostile/err" || true)
      tt=$(now_us)
      kb=$(awk -F: '/Maximum resident/ {gsub(/ /, "", $2); print $2}' "$hostile/err")
      msg=$(grep -v '^\s' "$hostile/err" | grep -v 'Command exited' | head -1 || true)
      printf '%-28s %-11s %6.2f s %9s KB  %s\n' "$(basename "$f")" "${scanner:-default}" \
        "$(awk -v d=$((tt - t0)) 'BEGIN { print d / 1e6 }')" "$kb" "${out:-$msg}"
    done
  done
  rm -f "$hostile/nul_line.txt" "$hostile/no_end.txt" "$hostile/fifo" "$hostile/err"
fi

echo
echo "== README figures table"
echo "| lines | keyword | floor ms | k738-search | --threads 1 | --fuzzy | rg -c -F -i | rg --encoding shift_jis |"
echo "|---|---|---|---|---|---|---|---|"
printf '%s\n' "${table[@]}"
