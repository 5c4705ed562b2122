#!/usr/bin/env bash
# Dragging hits out of K738's list onto a window of the test's own that takes
# files, in a real window manager (openbox on Xvfb), driven with xdotool:
#   drag-out.sh native K738     DROP-TARGET     OUT   (the Qt program; the target reads file URLs)
#   drag-out.sh wine   K738.exe DROP-TARGET.exe OUT   (under Wine; the target is an OLE drop target)
#  - a press on a row and a move onto the target drops that row's file,
#    offered as a copy only;
#  - with a second row Ctrl-clicked, a drag from the first drops both files;
#  - a drag runs no action ("File Copy" is chosen); a plain click afterwards
#    still copies its row's file into the temporary folder.
# Leaves screenshots in OUT/drag-out-MODE.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
e2e_need Xvfb openbox xprop xdotool import iconv

mode=$1 exe=$(realpath "$2") target=$(realpath "$3") out=$(realpath -m "$4")
work="$out/drag-out-$mode"
rm -rf "$work"
e2e_three_hit_files "$mode" "$exe" "$work" "$out"
cp "$target" "$work/"
dropped="$work/dropped.txt"

e2e_start_display
e2e_wine_display
form1='^KibrelRuduza\(K738\.EXE Ver\. 1\.2\.1$'
row_y() { echo $(((2760 + 130) / 15 + $1 * ROW_PITCH)); }  # the middle of List1's row N
ROW_PITCH=13

# The target below where the main window will be.
e2e_start_in "$work" "$work/target.log" "${E2E_RUN[@]}" "./$(basename "$target")" "$(e2e_program_path "$dropped")"
tid=$(e2e_wait_window '^k738-drop-target$' 60) || e2e_finish
xdotool windowsize "$tid" 420 200 windowmove "$tid" 200 520
sleep 0.5
eval "$(xdotool getwindowgeometry --shell "$tid" | sed -n 's/^\(X\|Y\|WIDTH\|HEIGHT\)=/T\1=/p')"
drop_x=$((TX + TWIDTH / 2)) drop_y=$((TY + THEIGHT / 2))

e2e_start_in "$work/app" "$work/K738.log" "${E2E_START[@]}"
k738=$E2E_LAST_PID
id1=$(e2e_wait_window "$form1" 60) || e2e_finish
xdotool windowmove "$id1" 0 0
e2e_search_three_hit_files "$id1" "$work/app"

# One row.
e2e_drag "$id1" 100 "$(row_y 0)" "$drop_x" "$drop_y"
e2e_until 20 e2e_has_lines "$dropped" end 1 || e2e_fail "nothing was dropped"
e2e_screenshot "$work/1-one-row.png"
e2e_check "one row: its file, offered as a copy" "$(printf 'actions: copy\n%s\nend' "${lines[0]}")" \
    "$(cat "$dropped" 2>/dev/null)"

# Two rows: the third Ctrl-clicked, then the first dragged.
e2e_ctrl_click "$id1" 100 "$(row_y 2)"
sleep 0.5
e2e_drag "$id1" 100 "$(row_y 0)" "$drop_x" "$drop_y"
e2e_until 20 e2e_has_lines "$dropped" end 2 || e2e_fail "the second drag dropped nothing"
e2e_screenshot "$work/2-two-rows.png"
e2e_check "two rows: both files, in the list's order" "$(printf 'actions: copy\n%s\n%s\nend' "${lines[0]}" "${lines[2]}")" \
    "$(sed -n '4,$p' "$dropped" 2>/dev/null)"

temp="$work/app/K738file/file"
e2e_check "a drag runs no action" "" "$(ls -A "$temp" 2>/dev/null)"
# A plain click still runs the chosen action on its row.
xdotool mousemove --sync --window "$id1" 100 "$(row_y 1)" click 1
e2e_until 20 test -e "$temp/議事録 2024.docx" || e2e_fail "the click copied nothing"
e2e_check "a click copies its row's file" "議事録 2024.docx" "$(ls -A "$temp" 2>/dev/null)"
e2e_check "nothing more was dropped" 2 "$(e2e_count_lines "$dropped" end)"

e2e_click_twips "$id1" 10200 0 975 375  # "閉じる"
e2e_wait_exit "$k738" 30
e2e_finish
