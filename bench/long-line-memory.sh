#!/usr/bin/env bash
# Peak memory of a search over an index with one very long line, measured
# with /usr/bin/time -v: k738-search (text and --raw), and a search typed
# into K738's window (Xvfb, openbox, xdotool).
#   bench/long-line-memory.sh BUILD_FOLDER [MEGABYTES]
# Prints one line per run: what, peak resident kilobytes, seconds.
set -uo pipefail
build=$(realpath "${1:?usage: long-line-memory.sh BUILD_FOLDER [MEGABYTES]}")
megabytes=${2:-300}
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../tests/e2e/lib.sh"
e2e_need Xvfb openbox xdotool python3 /usr/bin/time

work="$build/long-line-memory"
rm -rf "$work"
mkdir -p "$work/app/K738file"
index="$work/app/K738file/K738DIR.txt"
python3 - "$index" "$megabytes" <<'EOF'
import sys
with open(sys.argv[1], 'wb') as f:
    f.write(b'\\\\FS01\\share\\a.txt\r\n')
    block = b'a' * (1 << 20)
    for _ in range(int(sys.argv[2])):
        f.write(block)
    f.write(b'\r\n\\\\FS01\\share\\b.txt\r\n')
EOF

peak() {  # peak LABEL TIME-FILE
    local kb seconds
    kb=$(sed -n 's/^\s*Maximum resident set size (kbytes): //p' "$2")
    seconds=$(sed -n 's/^\s*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$2")
    printf '%-28s %10s kB %8s\n' "$1" "$kb" "$seconds"
}

/usr/bin/time -v -o "$work/cli.time" "$build/tools/k738-search" --index "$index" -- a >/dev/null
peak "k738-search" "$work/cli.time"
/usr/bin/time -v -o "$work/raw.time" "$build/tools/k738-search" --raw --index "$index" -- a >/dev/null
peak "k738-search --raw" "$work/raw.time"

# The window: a local copy as new as the server's (the same file), so the
# start needs no fetch; "a" typed into the search box, Enter.
cp "$build/src/K738" "$work/app/K738"
printf '%s\r\n' "$index" >"$work/app/K738_spath.ini"
e2e_start_display
export QT_QPA_PLATFORM=xcb
(cd "$work/app" && exec /usr/bin/time -v -o "$work/window.time" ./K738) >"$work/K738.log" 2>&1 &
k738=$!
E2E_PIDS+=("$k738")
form1='^KibrelRuduza\(K738\.EXE'
if id1=$(e2e_wait_window "$form1"); then
    e2e_type "$id1" "a"
    e2e_keys "$id1" Return
    # The search has ended when the result file holds its three hits.
    three_hits() { [ "$(grep -c . "$work/app/K738file/K738DIR_tmp.txt" 2>/dev/null)" = 3 ]; }
    e2e_until 120 three_hits || e2e_fail "the search did not end"
    sleep 1
    e2e_screenshot "$work/window.png"
    e2e_click_twips "$id1" 10200 0 975 375  # 閉じる
    e2e_wait_exit "$k738" 30
    peak "K738 window search" "$work/window.time"
fi
e2e_finish >/dev/null
