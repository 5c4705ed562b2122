#!/usr/bin/env bash
# A new user's first runs of K738 on Xvfb, driven with xdotool:
#  - a normal start writes nothing to the console;
#  - a click on an .xlsx hit opens it, "Folder Open" opens its folder, and
#    List1's context menu opens the file while "Folder Open" stays selected;
#  - "Edit" without a history file shows the file-missing message, which
#    stays until it is answered; the program ends after that.
# The shell's open requests go to a recording xdg-open.
#   user_trials.sh K738 OUT-FOLDER
# Leaves screenshots in OUT-FOLDER/user_trials.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
e2e_need Xvfb openbox xdotool import iconv

exe=$(realpath "$1") out=$(realpath -m "$2")
work="$out/user_trials"
rm -rf "$work"
mkdir -p "$work/server/share/経理" "$work/app/K738file" "$work/bin"
: >"$work/server/share/経理/report.xlsx"
: >"$work/server/share/経理/plan.docx"
printf '%s\r\n' "$work/server/share/経理/report.xlsx" "$work/server/share/経理/plan.docx" "$work/server/share/経理" |
    iconv -f UTF-8 -t CP932 >"$work/server/K738DIR.txt"
cp "$work/server/K738DIR.txt" "$work/app/K738file/K738DIR.txt"
touch -r "$work/server/K738DIR.txt" "$work/app/K738file/K738DIR.txt"
cp "$exe" "$work/app/K738"
printf '%s\r\n' "$work/server/K738DIR.txt" >"$work/app/K738_spath.ini"
cat >"$work/bin/xdg-open" <<EOF
#!/bin/sh
printf '%s\n' "\$*" >>"$work/opened.txt"
EOF
chmod +x "$work/bin/xdg-open"
: >"$work/opened.txt"

e2e_start_display
export QT_QPA_PLATFORM=xcb PATH="$work/bin:$PATH"
form1='^KibrelRuduza\(K738\.EXE Ver\. 1\.2\.1$'
box='^K738$'
row1_y=$(((2760 + 130) / 15))  # the middle of List1's first row

start_k738() {
    (cd "$work/app" && exec env -u XDG_RUNTIME_DIR ./K738) >"$work/K738-$1.log" 2>&1 &
    k738=$!
    E2E_PIDS+=("$k738")
}

last_open() { tail -n 1 "$work/opened.txt"; }

# --- first run: search, open, folder, context menu, then "閉じる"
start_k738 1
if id1=$(e2e_wait_window "$form1"); then
    e2e_type "$id1" "share"
    e2e_keys "$id1" Return
    sleep 1
    e2e_screenshot "$work/1-search.png"

    xdotool mousemove --sync --window "$id1" 100 "$row1_y" click 1
    sleep 1
    e2e_check "File Open: the .xlsx hit is opened" "$work/server/share/経理/report.xlsx" "$(last_open)"

    e2e_click_twips "$id1" 2040 5160 1575 180  # "Folder Open"
    xdotool mousemove --sync --window "$id1" 100 "$row1_y" click 1
    sleep 1
    e2e_check "Folder Open: the folder of the .xlsx hit is opened" "$work/server/share/経理/" "$(last_open)"

    # The context menu on the hit: 「ファイルを開く」, the first entry.
    xdotool mousemove --sync --window "$id1" 100 "$row1_y" click 3
    sleep 1
    e2e_screenshot "$work/2-context-menu.png"
    xdotool key Down Return
    sleep 1
    e2e_check "context menu: the file is opened in Folder Open mode" "$work/server/share/経理/report.xlsx" "$(last_open)"
    xdotool mousemove --sync --window "$id1" 100 "$row1_y" click 1
    sleep 1
    e2e_check "Folder Open is still the click's mode" "$work/server/share/経理/" "$(last_open)"
    # The menu key on the current item (the list has the focus).
    xdotool key Menu
    sleep 1
    xdotool key Down Return
    sleep 1
    e2e_check "menu key: the file is opened" "$work/server/share/経理/report.xlsx" "$(last_open)"

    e2e_click_twips "$id1" 10200 0 975 375  # "閉じる"
    e2e_wait_exit "$k738"
    e2e_check "a normal start and run write nothing to the console" "" "$(cat "$work/K738-1.log")"
fi

# --- second run: "Edit" without a history file
rm -f "$work/app/K738file/K738.txt"
start_k738 2
if id1=$(e2e_wait_window "$form1"); then
    e2e_edit_without_history "$id1" "$k738" "$form1" "$work/3-edit-without-history.png"
    e2e_check "nothing more was opened" 5 "$(wc -l <"$work/opened.txt")"
fi

e2e_finish
