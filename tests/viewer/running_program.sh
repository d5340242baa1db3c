#!/bin/sh
# The viewer program itself under a virtual X server: the program, its
# fonts and language file, and a book with a score, a picture and an HTML
# page copied to a temporary folder; Down through the tree, Space, Page
# Down; a screenshot after each step goes to OUTPUT. Then the reader's book
# of READER_BOOK (karaoke files, a page, missing files) as the program runs
# here: as root without the browser engine's sandbox switched off, where it
# starts without its web pane; Down through every entry, the program still
# running at the end.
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
  window=$(timeout 60 xdotool search --sync --onlyvisible --name "Running book" | head -n 1)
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
  window=$(timeout 60 xdotool search --sync --onlyvisible --name "Reader book" | head -n 1)
  [ -n "$window" ] || { echo "the viewer showed no window" >&2; cat "$folder/program.log" >&2; exit 1; }
  shot() { sleep 1; xwd -root -silent >"$output/$1.xwd"; }
  shot reader-karaoke
  xdotool windowfocus --sync "$window"
  for step in karaoke-named-midi page missing-score missing-sound; do xdotool key Down; shot "reader-$step"; done
  kill -0 "$pid" || { echo "the viewer ended" >&2; cat "$folder/program.log" >&2; exit 1; }
  kill "$pid"
  wait "$pid" || true
' sh "$reader" "$output"

for file in "$output"/*.xwd; do
  python3 "$(dirname "$0")/xwd_to_png.py" "$file" "${file%.xwd}.png" && rm "$file"
done
echo "screenshots in $output"
