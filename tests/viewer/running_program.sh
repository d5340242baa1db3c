#!/bin/sh
# The viewer program itself under a virtual X server: the program, its
# fonts and language file, and a book with a score, a picture and an HTML
# page copied to a temporary folder; Down through the tree, Space, Page
# Down; a screenshot after each step goes to OUTPUT. Then the reader's book
# of READER_BOOK (karaoke files, a page, missing files) as the program runs
# here: as root without the browser engine's sandbox switched off, where it
# starts without its web pane; Down through every entry, the program still
# running at the end. Then the first window with the web pane under a
# window manager (see first_window below).
#   running_program.sh PROGRAM_DIR SCORE PICTURE OUTPUT READER_BOOK
set -eu
program_dir=$1
score=$2
picture=$3
output=$4
reader_book=$5
command -v xvfb-run >/dev/null && command -v xdotool >/dev/null && command -v xwd >/dev/null || exit 77
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
cp "$program_dir/QuavertonePagora" "$program_dir"/QuavertonePagora.*.lrf "$program_dir"/*.ttf "$folder/"
cp "$score" "$folder/score.sfd"
cp "$picture" "$folder/picture.png"
printf '<html><body><h1>Book page</h1><p>A page of the book.</p></body></html>' >"$folder/page.html"
printf '<xml>\r\n<caption>Running book</caption>\r\n' >"$folder/book.xml"
printf '\t<element name="Score" kind=Quavertone>\r\n\t\tscore.sfd\r\n\t</element>\r\n' >>"$folder/book.xml"
printf '\t<element name="Picture" kind=Picture>\r\n\t\tpicture.png\r\n\t</element>\r\n' >>"$folder/book.xml"
printf '\t<element name="Page" kind=Html>\r\n\t\tpage.html\r\n\t</element>\r\n' >>"$folder/book.xml"
printf '\t<element name="Script" kind=Html>\r\n\t\tjavascript:alert(1)\r\n\t</element>\r\n</xml>\r\n' >>"$folder/book.xml"
mkdir -p "$output" "$folder/config"
export XDG_CONFIG_HOME="$folder/config"
# The browser engine's sandbox refuses to run as root (a test machine).
[ "$(id -u)" = 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1
# The program shows its window on the virtual X server, whatever platform
# the other tests draw on.
export QT_QPA_PLATFORM=xcb
xvfb-run -a -s "-screen 0 1280x800x24" sh -c '
  set -eu
  folder=$1; output=$2
  "$folder/QuavertonePagora" >"$folder/program.log" 2>&1 &
  pid=$!
  window=
  for _ in $(seq 150); do
    window=$(xdotool search --onlyvisible --name "Running book" 2>/dev/null | head -n 1) || true
    [ -n "$window" ] && break
    sleep 1
  done
  [ -n "$window" ] || { echo "the viewer showed no window" >&2; cat "$folder/program.log" >&2; exit 1; }
  shot() { sleep 1; xwd -root -silent >"$output/$1.xwd"; }
  shot start
  xdotool windowfocus --sync "$window"
  # The tree has the focus: Tab takes it to the score window and back.
  xdotool key Tab Page_Down; shot score-pgdn
  xdotool key space; shot score-space
  xdotool key space
  xdotool key shift+Tab
  for step in picture page script; do xdotool key Down; shot "$step"; done
  kill -0 "$pid"
  kill "$pid"
  wait "$pid" || true
' sh "$folder" "$output"

# The reader's book, in a program folder of its own.
reader=$(mktemp -d)
trap 'rm -rf "$folder" "$reader"' EXIT
cp "$program_dir/QuavertonePagora" "$program_dir"/QuavertonePagora.*.lrf "$program_dir"/*.ttf "$reader/"
cp "$reader_book"/* "$reader/"
mkdir -p "$reader/config"
export XDG_CONFIG_HOME="$reader/config"
unset QTWEBENGINE_DISABLE_SANDBOX
xvfb-run -a -s "-screen 0 1280x800x24" sh -c '
  set -eu
  folder=$1; output=$2
  "$folder/QuavertonePagora" >"$folder/program.log" 2>&1 &
  pid=$!
  window=
  for _ in $(seq 150); do
    window=$(xdotool search --onlyvisible --name "Reader book" 2>/dev/null | head -n 1) || true
    [ -n "$window" ] && break
    sleep 1
  done
  [ -n "$window" ] || { echo "the viewer showed no window" >&2; cat "$folder/program.log" >&2; exit 1; }
  shot() { sleep 1; xwd -root -silent >"$output/$1.xwd"; }
  shot reader-karaoke
  xdotool windowfocus --sync "$window"
  for step in karaoke-named-midi page missing-score missing-sound; do xdotool key Down; shot "reader-$step"; done
  kill -0 "$pid" || { echo "the viewer ended" >&2; cat "$folder/program.log" >&2; exit 1; }
  kill "$pid"
  wait "$pid" || true
' sh "$reader" "$output"

# The first window with the web pane, on a screen with a window manager:
# a fresh configuration opens maximised; a link of a page that leads out of
# the book says so in a message box; a stored place above the screen comes
# back with the title bar on the screen. Skipped without Xvfb, openbox,
# xprop and xwininfo.
first_window() {
  for tool in Xvfb openbox xprop xwininfo; do
    command -v "$tool" >/dev/null || { echo "first window: skipped, $tool is not installed"; return 0; }
  done
  here=$(cd "$(dirname "$0")" && pwd)
  windows="$here/../shell/xwindows.py"
  web=$(mktemp -d)
  cp "$program_dir/QuavertonePagora" "$program_dir"/QuavertonePagora.*.lrf "$program_dir"/*.ttf "$web/"
  cp "$score" "$web/score.sfd"
  printf '<html><body><a href="file:///etc/hostname" style="font-size:90px">Out of the book</a></body></html>' \
    >"$web/links.html"
  printf '<xml>\r\n<caption>Web book</caption>\r\n' >"$web/book.xml"
  printf '\t<element name="Score" kind=Quavertone>\r\n\t\tscore.sfd\r\n\t</element>\r\n' >>"$web/book.xml"
  printf '\t<element name="Links" kind=Html>\r\n\t\tlinks.html\r\n\t</element>\r\n</xml>\r\n' >>"$web/book.xml"
  mkdir -p "$web/config" "$web/home" "$web/runtime"
  chmod 700 "$web/runtime"
  display=
  xvfb=
  wm=
  for n in $(seq ${QV_TEST_X_DISPLAYS:-90 140}); do
    [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 1600x1000x24 -nolisten tcp >"$web/xvfb.log" 2>&1 &
    xvfb=$!
    sleep 1
    if kill -0 "$xvfb" 2>/dev/null; then display=":$n"; break; fi
  done
  [ -n "$display" ] || { echo "no virtual X server could start" >&2; rm -rf "$web"; return 1; }
  DISPLAY=$display openbox >"$web/openbox.log" 2>&1 &
  wm=$!
  sleep 1
  result=0
  (
    set -eu
    export DISPLAY="$display" HOME="$web/home" XDG_CONFIG_HOME="$web/config" XDG_RUNTIME_DIR="$web/runtime"
    [ "$(id -u)" = 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1
    fail() { echo "FAILED: $*" >&2; python3 "$windows" shot "$output/web-failed.png" || true; cat "$web/program.log" >&2; exit 1; }
    start() {
      "$web/QuavertonePagora" >"$web/program.log" 2>&1 &
      pid=$!
      window=
      for _ in $(seq 150); do
        window=$(xdotool search --onlyvisible --name "Web book" 2>/dev/null | head -n 1) || true
        [ -n "$window" ] && break
        sleep 1
      done
      [ -n "$window" ] || fail "no window"
      sleep 2
    }
    start
    xprop -id "$window" _NET_WM_STATE | grep -q _NET_WM_STATE_MAXIMIZED_VERT || fail "a first start is not maximised"
    xprop -id "$window" _NET_WM_STATE | grep -q _NET_WM_STATE_MAXIMIZED_HORZ || fail "a first start is not maximised"
    python3 "$windows" shot "$output/web-first-start.png"
    xdotool windowfocus --sync "$window"
    xdotool key Down
    sleep 4
    # The link's words at the top left of the page pane.
    set -- $(xwininfo -id "$window" | awk '/Absolute upper-left [XY]/ {print $4}')
    xdotool mousemove $(($1 + 420)) $(($2 + 50)) click 1
    i=0
    until python3 "$windows" list QuavertonePagora | grep -q "outside the book\|Warning"; do
      i=$((i + 1)); [ "$i" -lt 50 ] || fail "no message for a link out of the book"; sleep 0.2
    done
    python3 "$windows" shot "$output/web-link-out.png"
    xdotool key Return
    sleep 1
    # Un-maximised (a double click on the title bar), the first window takes
    # its first normal size, not the screen's; closed so, it keeps that
    # place and the normal state.
    set -- $(xwininfo -id "$window" | awk '/Absolute upper-left [XY]/ {print $4}')
    top=$(xprop -id "$window" _NET_FRAME_EXTENTS | sed 's/.*= *//' | cut -d, -f3 | tr -d ' ')
    xdotool mousemove $(($1 + 300)) $(($2 - ${top:-20} / 2)) click --repeat 2 --delay 80 1
    i=0
    until ! xprop -id "$window" _NET_WM_STATE | grep -q _NET_WM_STATE_MAXIMIZED; do
      i=$((i + 1)); [ "$i" -lt 50 ] || fail "a double click on the title bar does not un-maximise"; sleep 0.2
    done
    sleep 2
    size=$(xwininfo -id "$window" | awk '/^ *Width:/ {w=$2} /^ *Height:/ {h=$2} END {print w "x" h}')
    python3 "$windows" shot "$output/web-unmaximised.png"
    [ "$size" = "1024x720" ] || fail "un-maximised after a first start the window is $size, not 1024x720"
    xdotool windowfocus --sync "$window"
    xdotool key alt+F4
    i=0
    while kill -0 "$pid" 2>/dev/null; do
      i=$((i + 1)); [ "$i" -lt 50 ] || fail "Alt+F4 does not close the viewer"; sleep 0.2
    done
    ini="$web/config/Quavertone/QuavertonePagora/QuavertonePagora.ini"
    grep -q 'WindowState=wsNormal' "$ini" || fail "the normal state is not kept: $(cat "$ini")"
    grep -q 'Bounds=.*,1024,720' "$ini" || fail "the normal place is not kept: $(grep Bounds "$ini")"
    # A place above the screen, as the window once stored it.
    mkdir -p "$web/config/Quavertone/QuavertonePagora"
    printf '[FProgramModule]\nBounds="0,-20,1024,720"\nWindowState=wsNormal\n' \
      >"$web/config/Quavertone/QuavertonePagora/QuavertonePagora.ini"
    start
    top=$(xprop -id "$window" _NET_FRAME_EXTENTS | sed 's/.*= *//' | cut -d, -f3 | tr -d ' ')
    y=$(xwininfo -id "$window" | awk '/Absolute upper-left Y/ {print $4}')
    [ "$((y - ${top:-0}))" -ge 0 ] || fail "the title bar lies above the screen (inside at $y, frame top $top)"
    python3 "$windows" shot "$output/web-stored-place.png"
    kill "$pid"; wait "$pid" || true
  ) || result=1
  [ -n "$wm" ] && kill "$wm" 2>/dev/null || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$web"
  return $result
}
first_window

for file in "$output"/*.xwd; do
  python3 "$(dirname "$0")/xwd_to_png.py" "$file" "${file%.xwd}.png" && rm "$file"
done
echo "screenshots in $output"
