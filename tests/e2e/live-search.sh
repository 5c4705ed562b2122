#!/usr/bin/env bash
# 入力中に検索 in a real window manager (openbox on Xvfb):
#   live-search.sh native K738     OUT   (the Qt program)
#   live-search.sh wine   K738.exe OUT   (under Wine)
# With the box ticked and "File Copy" chosen, typing "plan" lists its one
# hit without Enter, and leaves no result file and no history; Tab to the
# list and Enter copies the listed file. Enter in the search box then runs
# the full search, which writes the result file and the history. The tick
# is kept in K738.ini.
# Leaves screenshots in OUT/live-search-MODE.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
e2e_need Xvfb openbox xprop xdotool import iconv

mode=$1 exe=$(realpath "$2") out=$(realpath -m "$3")
work="$out/live-search-$mode"
app="$work/app"
temp="$app/K738file/file"
history="$app/K738file/$(basename "$exe" .exe).txt"
e2e_run_on_three_hit_files "$mode" "$exe" "$work" "$out"
id1=$MAIN

e2e_click_twips "$id1" 4080 1920 1815 255  # "入力中に検索"
e2e_click_twips "$id1" 3720 5160 1335 180  # "File Copy"
e2e_click_twips "$id1" 120 720 3855 300    # the search box
e2e_type_text "plan"
sleep 2
e2e_screenshot "$work/1-typed.png"
e2e_check "typing writes no result file" no "$(test -e "$app/K738file/K738DIR_tmp.txt" && echo yes || echo no)"
e2e_check "typing writes no history" no "$(test -e "$history" && echo yes || echo no)"
e2e_check "typing copies nothing" "" "$(ls -A "$temp" 2>/dev/null)"

xdotool key Tab
sleep 0.2
xdotool key Tab
sleep 0.2
xdotool key Home Return
e2e_until 20 test -e "$temp/plan.txt" || e2e_fail "the listed row copied nothing"
e2e_check "the list held the typed search's hit" "plan.txt" "$(ls -A "$temp" 2>/dev/null)"

e2e_click_twips "$id1" 120 720 3855 300  # back to the search box
xdotool key End Return
e2e_until 20 e2e_result_lines "$app" 1 || e2e_fail "Enter wrote no result file of one hit"
e2e_until 10 test -s "$history" || e2e_fail "Enter wrote no history"
sleep 0.5
e2e_screenshot "$work/2-enter.png"

e2e_click_twips "$id1" 10200 0 975 375  # "閉じる"
e2e_wait_exit "$K738" 30
e2e_check "the tick is kept (line 7 of K738.ini)" True "$(e2e_cp932 "$app/K738.ini" 2>/dev/null | sed -n 7p)"
e2e_finish
