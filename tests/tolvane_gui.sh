#!/usr/bin/env bash
# Drives Tolvane's windows with xdotool on the X server in $DISPLAY (the tests
# run under xvfb-run, which starts no window manager, so every window gets
# the keyboard focus explicitly before keys are sent).
#
#   tolvane_gui.sh screens PROGRAM OUTDIR XCLOSE
#       starts the program, saves screenshots of the main dialog and of the
#       About box into OUTDIR, closes the main window and checks that the
#       program ends (with status 0).
#   tolvane_gui.sh convert SOURCE OUTDIR
#       picks SOURCE in the main dialog's file chooser, presses Convert,
#       saves a screenshot of the message box, acknowledges it and ends the
#       dialog with Escape.
set -uo pipefail

timeout_s=15

fail() { echo "tolvane_gui: $*" >&2; exit 1; }

# The id of a visible window whose title matches $1, waiting for it.
wait_window() {
  local id
  for _ in 1 2 3; do
    id=$(timeout "$timeout_s" xdotool search --sync --onlyvisible --name "$1" 2>/dev/null | head -1)
    [ -n "$id" ] && { echo "$id"; return 0; }
  done
  return 1
}

# Waits until no visible window has a title matching $1.
wait_gone() {
  local deadline=$((SECONDS + timeout_s))
  while xdotool search --onlyvisible --name "$1" >/dev/null 2>&1; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.1
  done
}

focus() {
  xdotool windowfocus --sync "$1" 2>/dev/null || xdotool windowfocus "$1"
  sleep 0.3
}

screenshot() { import -window "$1" "$2" || fail "cannot save $2"; }

screens() {
  local program=$1 out=$2 xclose=$3
  "$program" & local pid=$!
  local main about
  main=$(wait_window '^Ostrelle $') || fail "main dialog 'Ostrelle ' did not appear"
  sleep 0.5
  screenshot "$main" "$out/tolvane-main.png"

  focus "$main"
  xdotool key alt+a
  about=$(wait_window '^About Ostrelle$') || fail "About box did not open"
  sleep 0.5
  screenshot "$about" "$out/tolvane-about.png"
  focus "$about"
  xdotool key Return
  wait_gone '^About Ostrelle$' || fail "About box did not close on Enter"

  "$xclose" "$main" || fail "cannot ask the main window to close"
  local deadline=$((SECONDS + timeout_s))
  while kill -0 "$pid" 2>/dev/null; do
    [ $SECONDS -lt $deadline ] || { kill "$pid"; fail "program still running after its window closed"; }
    sleep 0.1
  done
  wait "$pid"; local status=$?
  [ "$status" -eq 0 ] || fail "program ended with status $status"
  echo "screenshots in $out; program ended when its window closed"
}

convert() {
  local source=$1 out=$2 main open box
  main=$(wait_window '^Ostrelle $') || fail "main dialog did not appear"
  focus "$main"
  # Convert has the focus; the source's "..." button is six tab stops on.
  xdotool key Tab Tab Tab Tab Tab Tab space
  open=$(wait_window '^Open$') || fail "file chooser did not open"
  focus "$open"
  xdotool key ctrl+l
  sleep 0.3
  xdotool type --delay 10 "$source"
  sleep 0.3
  xdotool key Return
  wait_gone '^Open$' || fail "file chooser did not close"

  focus "$main"
  xdotool key alt+c
  box=$(wait_window '^Tolvane$') || fail "no message box after Convert"
  sleep 0.5
  screenshot "$box" "$out/tolvane-converted.png"
  focus "$box"
  xdotool key Return
  wait_gone '^Tolvane$' || fail "message box did not close"

  focus "$main"
  xdotool key Escape
}

case "${1:-}" in
  screens) shift; screens "$@" ;;
  convert) shift; convert "$@" ;;
  *) fail "usage: $0 screens PROGRAM OUTDIR XCLOSE | convert SOURCE OUTDIR" ;;
esac
