#!/usr/bin/env bash
# K738.exe under Wine (openbox on Xvfb): "Edit" without a history file shows
# the file-missing message, which stays until it is answered; the program
# ends after that.
#   edit-without-history.sh K738.exe OUT
# Leaves a screenshot of the message in OUT/edit-without-history.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
e2e_need Xvfb openbox xdotool import iconv
wine=$(command -v /usr/lib/wine/wine64 || command -v wine64 || command -v wine) ||
    { echo "SKIP: Wine is not installed (scripts/install-deps installs it)"; exit "$E2E_SKIP"; }
wineserver=$(command -v /usr/lib/wine/wineserver || command -v wineserver)

exe=$(realpath "$1") out=$(realpath -m "$2")
work="$out/edit-without-history"
rm -rf "$work"
mkdir -p "$work/server" "$work/app/K738file"
cp "$exe" "$work/app/K738.exe"
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="  # no Mono or Gecko installer
export LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8                # code page 932
export WINEPREFIX="${K738_E2E_WINEPREFIX:-$out/wineprefix}"
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    DISPLAY= "$wine" wineboot -i >/dev/null 2>&1
    "$wineserver" -w
fi
# A local copy as new as the server's: nothing is fetched. Drive Z: is the root.
index="Z:${work//\//\\}\\server\\K738DIR.txt"
printf '%s\r\n' "Z:${work//\//\\}\\server\\report.xlsx" | iconv -f UTF-8 -t CP932 >"$work/server/K738DIR.txt"
cp "$work/server/K738DIR.txt" "$work/app/K738file/K738DIR.txt"
touch -r "$work/server/K738DIR.txt" "$work/app/K738file/K738DIR.txt"
printf '%s\r\n' "$index" | iconv -f UTF-8 -t CP932 >"$work/app/K738_spath.ini"

e2e_start_display
(cd "$work/app" && exec "$wine" ./K738.exe) >"$work/program.log" 2>&1 &
k738=$!
E2E_PIDS+=("$k738")
form1='^KibrelRuduza\(K738\.EXE Ver\. 1\.2\.1$'

if id1=$(e2e_wait_window "$form1" 60); then
    e2e_edit_without_history "$id1" "$k738" "$form1" "$work/message.png" 30
fi

e2e_finish
