#!/bin/sh
# Tolvane.exe under wine, in a wine prefix of its own, driven by keyboard and
# mouse on the X display of the caller (a virtual one from xvfb-run) through
# tolvane_gui.sh. Each run must end with status 0:
#   - the main dialog and the About box (screenshots);
#   - help from the About box, then from the main dialog, then from the About
#     box again: the help engine is asked for each topic's page in turn;
#   - the controls' pop-ups by F1 and by a right click;
#   - Exit while the help window is open: the help is let go of;
#   - with a window manager, the help window beside the dialogs;
#   - the Help button without a help file: "Failed to launch help.".
# Screenshots land in ARTEFACTS-DIR.
#   tolvane_wine.sh WINE-RUN Tolvane.exe ARTEFACTS-DIR
set -u
here=$(cd "$(dirname "$0")" && pwd)
gui=$here/tolvane_gui.sh
wine=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
bin=$(cd "$(dirname "$2")" && pwd)
artefacts=$3
mkdir -p "$artefacts"

WINEPREFIX=$(mktemp -d /tmp/tolvane-wine.XXXXXX)
work=$(mktemp -d /tmp/tolvane-wine-files.XXXXXX)
export WINEPREFIX TOLVANE_EMULATOR=$wine
cleanup() {
  /usr/lib/wine/wineserver -k >/dev/null 2>&1
  rm -rf "$WINEPREFIX" "$work"
}
trap cleanup EXIT
WINEDEBUG=-all /usr/lib/wine/wine64 wineboot --init >/dev/null 2>&1
/usr/lib/wine/wineserver -w

fail() {
  echo "FAIL: $*" >&2
  import -window root "$artefacts/tolvane-wine-failure.png" 2>/dev/null
  exit 1
}

main="open:^Ostrelle \$" about="open:^About Ostrelle\$" help="open:^Tolvane Help\$"
cd "$bin" || exit 1
play() { "$gui" play ./Tolvane.exe "$artefacts" "$@"; }

play "$main" shot:tolvane-wine-main.png alt+a "$about" shot:tolvane-wine-about.png Return \
     "gone:^About Ostrelle\$" "$main" alt+e ||
  fail "the main dialog and the About box"

# The help engine's page view needs Gecko, which wine here has not: its
# trace tells which page each request opened.
trace=$work/htmlhelp.log
WINEDEBUG=+htmlhelp play "$main" alt+a "$about" F1 "$help" screen:tolvane-wine-help-about.png \
     alt+F4 "gone:^Tolvane Help\$" "$about" Escape "gone:^About Ostrelle\$" "$main" alt+h "$help" \
     screen:tolvane-wine-help-main.png alt+F4 "gone:^Tolvane Help\$" "$main" alt+a "$about" F1 \
     "$help" alt+F4 "$about" Escape "$main" alt+e 2>"$trace" ||
  fail "help from the About box and from the main dialog: $(grep tolvane_gui "$trace")"
pages=$(sed -n 's/.*HtmlHelpW (.*Tolvane\.HLP::\/\([a-z_]*\.htm\)", command=HH_DISPLAY_TOPIC.*/\1/p' "$trace" |
        tr '\n' ' ')
[ "$pages" = "about.htm main.htm about.htm " ] || fail "help pages asked for: '$pages'"

play "$main" F1 "see:^Convert\$" screen:tolvane-wine-popup-convert.png Escape "gone:^Convert\$" \
     "$main" "right:100 50" sleep:0.5 Down Return "see:^Source file\$" \
     screen:tolvane-wine-popup-source.png Escape "gone:^Source file\$" alt+e ||
  fail "the pop-ups of the controls"

# The help window opens beside the dialog: Exit can be clicked with it open
# (at the dialog's bottom right corner, wherever the system's fonts put it).
WINEDEBUG=+htmlhelp play "$main" alt+h "$help" "$main" "click:-49 -20" 2>"$trace" ||
  fail "Exit with the help window open: $(grep tolvane_gui "$trace")"
grep -q 'command=HH_CLOSE_ALL' "$trace" || fail "closing the dialog did not let go of the help"

# On a desktop with a window manager: the help window opens beside the
# dialog that asks for it, and a click brings either window to the front.
TOLVANE_WM=openbox play "$main" alt+h "$help" "apart:^Ostrelle \$" screen:tolvane-wine-help-beside.png \
     "$main" "click:100 50" "front:^Ostrelle \$" "$help" "click:500 300" "front:^Tolvane Help\$" \
     alt+F4 "gone:^Tolvane Help\$" "$main" alt+a "$about" F1 "$help" "apart:^About Ostrelle\$" \
     alt+F4 "gone:^Tolvane Help\$" "$about" Escape "gone:^About Ostrelle\$" "$main" alt+e ||
  fail "the help window beside the dialogs"

cp Tolvane.exe Marlock.dll "$work/"
cd "$work" || exit 1
play "$main" alt+h "open:^Tolvane\$" shot:tolvane-wine-no-help.png Return "$main" alt+e ||
  fail "the Help button without a help file"

# Started on a file, as the file association starts it; --version in a box.
TOLVANE_ARGS=blink.aof play "sh:cp '$here/../examples/blink.aof' ." "$main" Return \
     "see:^Tolvane\$" shot:tolvane-wine-started-on-a-file.png Return "$main" exists:blink.abs alt+e ||
  fail "started on a file"
TOLVANE_ARGS=--version play "open:^Tolvane\$" shot:tolvane-wine-version.png Return ||
  fail "--version"
# A name that code page 1252 cannot hold is refused as the file chooser
# refuses it, and the dialog then starts without it.
LC_ALL=C.UTF-8 TOLVANE_ARGS=блинк.aof play "sh:cp '$here/../examples/blink.aof' блинк.aof" \
     "open:^Tolvane\$" shot:tolvane-wine-outside-code-page.png Return "$main" alt+e ||
  fail "started on a name outside the code page"

echo "Tolvane.exe under wine: dialogs, help and pop-ups as expected; screenshots in $artefacts"
