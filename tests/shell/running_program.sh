#!/bin/sh
# The editor itself under a virtual X server with a window manager, driven
# by real X input as a user would: File by the mouse and Open..., a score's
# path typed into the open dialog, Document > Part properties by the mouse,
# a right click on the score (one menu), Play and Stop on the tool bar,
# Service > Settings... with its pages, File > Exit. A picture after each
# step goes to OUTPUT; a missing window, a wrong number of windows or a
# crash fails the test.
#   running_program.sh PROGRAM_DIR SCORE OUTPUT
# Exit 77 (skipped) without Xvfb, openbox, xdotool or xwd.
set -u
program_dir=$1
score=$2
output=$3
here=$(cd "$(dirname "$0")" && pwd)
for tool in Xvfb openbox xdotool xwd xwininfo xprop python3; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
folder=$(mktemp -d)
mkdir -p "$output" "$folder/home" "$folder/config/Quavertone/Quavertone7" "$folder/runtime"
chmod 700 "$folder/runtime"
# A normal window filling most of the screen, no first-start dialog, no
# help bubble: the steps below find the menus where the window shows them.
cat >"$folder/config/Quavertone/Quavertone7/Quavertone7.ini" <<EOF
[FProgramModule]
WindowState=wsNormal
Bounds="0,0,1590,950"

[Properties]
Helper=false

[Tools]
StartModule=false
EOF
cp "$score" "$folder/score.sfd"
export HOME="$folder/home" XDG_CONFIG_HOME="$folder/config" XDG_RUNTIME_DIR="$folder/runtime"
export QT_QPA_PLATFORM=xcb

display=
xvfb=
wm=
pid=
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  [ -n "$wm" ] && kill "$wm" 2>/dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  rm -rf "$folder"
}
trap cleanup EXIT
# A free display of our own, from QV_TEST_X_DISPLAYS ("FIRST LAST") when set.
for n in $(seq ${QV_TEST_X_DISPLAYS:-90 140}); do
  [ -e "/tmp/.X$n-lock" ] && continue
  Xvfb ":$n" -screen 0 1600x1000x24 -nolisten tcp >"$folder/xvfb.log" 2>&1 &
  xvfb=$!
  sleep 1
  if kill -0 "$xvfb" 2>/dev/null; then display=":$n"; break; fi
  xvfb=
done
[ -n "$display" ] || { echo "no virtual X server could start" >&2; exit 1; }
export DISPLAY="$display"
openbox >"$folder/openbox.log" 2>&1 &
wm=$!
sleep 1

fail() {
  echo "FAILED: $*" >&2
  shot failed
  echo "--- the program's output:" >&2
  cat "$folder/program.log" >&2
  exit 1
}
shot() { python3 "$here/xwindows.py" shot "$output/$1.png" || echo "no picture $1" >&2; }
windows() { python3 "$here/xwindows.py" list Quavertone7; }
alive() { kill -0 "$pid" 2>/dev/null || fail "the program ended (crashed) during: $1"; }
# Waits up to $2 seconds for a shown window whose title holds $1.
wait_window() {
  i=0
  while [ "$i" -lt $(($2 * 5)) ]; do
    windows | grep -q "^window .*$1" && return 0
    alive "waiting for the window \"$1\""
    sleep 0.2
    i=$((i + 1))
  done
  fail "no window \"$1\" after $2 s; shown: $(windows | tr '\n' ';')"
}
# Waits for a popup and sets px py pw ph to its place.
wait_popup() {
  i=0
  while [ "$i" -lt 25 ]; do
    set -- $(python3 "$here/xwindows.py" popup Quavertone7)
    if [ $# -eq 4 ]; then px=$1; py=$2; pw=$3; ph=$4; return 0; fi
    alive "waiting for a menu"
    sleep 0.2
    i=$((i + 1))
  done
  fail "no menu opened"
}
count() { windows | grep -c "^$1 "; }
expect_count() {
  [ "$(count "$1")" -eq "$2" ] || fail "$3: $(count "$1") $1s shown, $2 expected: $(windows | tr '\n' ';')"
}
# A click at a point, the pointer moved there first (as a hand does).
click() {
  xdotool mousemove "$1" "$2"
  sleep 0.3
  xdotool click "${3:-1}"
}
# The centre of row $1 of the open menu (every row 20 pixels high).
click_row() { click $((px + 30)) $((py + 1 + 20 * $1 + 10)); }

"$program_dir/Quavertone7" >"$folder/program.log" 2>&1 &
pid=$!
wait_window "Quavertone Calvero 7" 60
sleep 2
set -- $(windows | grep "^window .*Quavertone Calvero 7" | head -n 1)
wx=$3
wy=$4
shot 01-start
expect_count window 1 "at start"

# File > Open... by the mouse (row 1 of the File menu), the path typed.
click $((wx + 16)) $((wy + 12))
wait_popup
shot 02-file-menu
click_row 1
wait_window "Open" 20
sleep 1
shot 03-open-dialog
xdotool type --delay 20 "$folder/score.sfd"
xdotool key Return
wait_window "score - Quavertone Calvero 7" 30
sleep 2
expect_count window 1 "with the score open"
shot 04-score

# Document > Part properties (row 4 of the Document menu).
click $((wx + 80)) $((wy + 12))
wait_popup
shot 05-document-menu
click_row 4
wait_window "Part properties" 20
sleep 1
shot 06-part-properties
expect_count window 2 "with the part properties open"
xdotool key Escape
sleep 1
expect_count window 1 "after the part properties closed"

# A right click on the score opens exactly one menu.
click $((wx + 1100)) $((wy + 650)) 3
wait_popup
sleep 0.5
shot 07-score-menu
expect_count popup 1 "after a right click on the score"
xdotool key Escape
sleep 0.5
click $((wx + 1100)) $((wy + 700))
sleep 0.5
expect_count popup 0 "after the menu closed"

# Play and Stop on the transport bar (without a sound card the program
# may say why it cannot play: that box is answered).
click $((wx + 67)) $((wy + 79))
# Opening the output can take seconds on a loaded machine: the box is
# waited for a while.
box=
i=0
while [ -z "$box" ] && [ "$i" -lt 25 ]; do
  sleep 0.4
  alive "Play"
  box=$(windows | grep "^window" | grep -v "Quavertone Calvero 7" | grep -v "Playback" | head -n 1 | cut -d' ' -f2)
  i=$((i + 1))
done
shot 08-play
# Another window than the main one and the playback panel is the box that
# says why nothing plays: it is answered.
if [ -n "$box" ]; then
  echo "Play: $(windows | grep "$box")"
  xdotool windowactivate --sync "$box" 2>/dev/null
  xdotool key Return
  sleep 0.5
fi
[ "$(windows | grep "^window" | grep -vc -e "Quavertone Calvero 7" -e "Playback")" -eq 0 ] ||
  fail "after Play: $(windows | tr '\n' ';')"
click $((wx + 144)) $((wy + 79))
sleep 1
alive "Stop"
shot 09-stopped

# Service > Settings...: the dialog at its content's size, its pages.
click $((wx + 343)) $((wy + 12))
wait_popup
click_row 0
wait_window "Settings" 20
sleep 1
shot 10-settings
set -- $(windows | grep "^window .*Settings" | head -n 1)
[ "$6" -gt 250 ] && [ "$5" -gt 400 ] || fail "the settings dialog is $5 x $6"
sx=$3
sy=$4
# Its tabs at the top: Devices, Record/Play, Music.
for tab in "144 devices" "256 record-play" "313 music"; do
  set -- $tab
  click $((sx + $1)) $((sy + 20))
  sleep 0.7
  shot "11-settings-$2"
done
alive "the settings pages"
xdotool key Escape
sleep 1
expect_count window 1 "after the settings closed"

# File > Exit (the last row of the File menu): the program ends.
click $((wx + 16)) $((wy + 12))
wait_popup
click_row $(((ph - 2) / 20 - 1))
i=0
while kill -0 "$pid" 2>/dev/null && [ "$i" -lt 50 ]; do sleep 0.2; i=$((i + 1)); done
if kill -0 "$pid" 2>/dev/null; then
  shot failed
  fail "the program did not end after File > Exit"
fi
wait "$pid"
code=$?
pid=
[ "$code" -eq 0 ] || fail "the program ended with code $code"
echo "pictures in $output"
