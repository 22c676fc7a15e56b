#!/usr/bin/env bash
# Drives Tolvane's windows with xdotool on the X server in $DISPLAY (the tests
# run under xvfb-run, which starts no window manager, so every window gets
# the keyboard focus explicitly before keys are sent; with $TOLVANE_WM set,
# that window manager runs, and windows are activated through it).
#
#   tolvane_gui.sh screens PROGRAM OUTDIR XCLOSE
#       starts the program, saves screenshots of the main dialog and of the
#       About box into OUTDIR, closes the main window and checks that the
#       program ends (with status 0).
#   tolvane_gui.sh play PROGRAM OUTDIR STEP...
#       starts the program (through $TOLVANE_EMULATOR when that is set, such
#       as wine), plays the steps and checks that the program ends with
#       status 0 after the last one. A step is one of
#         open:TITLE    wait for a window of that title, give it the keyboard
#         see:TITLE     wait for it without giving it the keyboard (a pop-up)
#         gone:TITLE    wait until it has closed
#         shot:FILE     screenshot of the window opened last
#         screen:FILE   screenshot of the whole screen (for pop-ups)
#         click:X Y     left click at that point of the window opened last;
#                       a negative X or Y counts from its right or bottom edge
#                       (a control anchored there, wherever the fonts put it)
#         right:X Y     right click there
#         move:X Y      move the window opened last there
#         sleep:SECONDS
#         sh:COMMAND    a shell command, in the folder the program runs in
#                       (a new, empty one); those before the first other
#                       step run before the program starts
#         exists:FILE   wait for FILE to be there
#         apart:TITLE   the frames of the window opened last and of the
#                       window TITLE do not overlap (as the window manager
#                       has them)
#         front:TITLE   the window manager has TITLE above its other windows
#         active:TITLE  the window manager has made TITLE the active window
#         clip:TEXT     wait until the clipboard holds TEXT
#         anything else: keys for xdotool
#       $TOLVANE_ARGS holds the program's arguments, if any.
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
  if [ -n "${TOLVANE_WM:-}" ]; then
    xdotool windowactivate --sync "$1" 2>/dev/null || xdotool windowactivate "$1"
  else
    xdotool windowfocus --sync "$1" 2>/dev/null || xdotool windowfocus "$1"
  fi
  sleep 0.3
}

# The window manager's frame of window $1: left top right bottom, once the
# window manager has framed it.
frame() {
  local x= y= w= h= l= r= t= b= deadline=$((SECONDS + timeout_s))
  until [ -n "$b" ]; do
    [ $SECONDS -lt $deadline ] || { echo "unframed"; return 1; }
    read -r l r t b < <(xprop -id "$1" _NET_FRAME_EXTENTS | sed -n 's/.*= *//; s/,//gp')
    [ -n "$b" ] || sleep 0.1
  done
  eval "$(xwininfo -id "$1" | sed -n 's/^ *Absolute upper-left X: *\(-*[0-9]*\)/x=\1/p
      s/^ *Absolute upper-left Y: *\(-*[0-9]*\)/y=\1/p; s/^ *Width: *\([0-9]*\)/w=\1/p
      s/^ *Height: *\([0-9]*\)/h=\1/p')"
  echo "$((x - l)) $((y - t)) $((x + w + r)) $((y + h + b))"
}

# Whether the frames of windows $1 and $2 share no pixel.
apart() {
  local a b
  read -r -a a < <(frame "$1")
  read -r -a b < <(frame "$2")
  [ "${#a[@]}" -eq 4 ] && [ "${#b[@]}" -eq 4 ] || return 1
  [ "${a[2]}" -le "${b[0]}" ] || [ "${b[2]}" -le "${a[0]}" ] ||
    [ "${a[3]}" -le "${b[1]}" ] || [ "${b[3]}" -le "${a[1]}" ]
}

# Waits until the root window's property $1 (a window list, last one
# meant) names a window whose title matches $2.
wait_root_window() {
  local deadline=$((SECONDS + timeout_s)) id
  while :; do
    id=$(xprop -root "$1" | sed 's/.*# *//; s/.*, *//')
    [ -n "$id" ] && xdotool getwindowname "$id" 2>/dev/null | grep -Eq "$2" && return 0
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.1
  done
}

# Starts $TOLVANE_WM and waits until it manages the screen.
start_wm() {
  "$TOLVANE_WM" >/dev/null 2>&1 & wm=$!
  local deadline=$((SECONDS + timeout_s))
  until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
    [ $SECONDS -lt $deadline ] || fail "window manager $TOLVANE_WM did not start"
    sleep 0.1
  done
}

# point WINDOW X Y: the point of the window, a negative X or Y counted from
# its right or bottom edge.
point() {
  local x=$2 y=$3 WIDTH HEIGHT
  eval "$(xdotool getwindowgeometry --shell "$1" | grep -E '^(WIDTH|HEIGHT)=')"
  [ "$x" -lt 0 ] && x=$((WIDTH + x))
  [ "$y" -lt 0 ] && y=$((HEIGHT + y))
  echo "$x $y"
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

play() {
  local program out=$2 window= pid=
  # Found before the folder changes: by its path, or on the PATH.
  case $1 in
    */*) program=$(cd "$(dirname "$1")" && pwd)/$(basename "$1") ;;
    *) program=$(command -v "$1") || fail "no program $1 on the PATH" ;;
  esac
  shift 2
  work=$(mktemp -d) || fail "cannot make a folder to work in"
  wm=
  trap 'rm -rf "$work"; [ -z "$wm" ] || kill "$wm"' EXIT
  [ -z "${TOLVANE_WM:-}" ] || start_wm
  cd "$work" || fail "cannot enter $work"
  for step in "$@"; do
    if [ -z "$pid" ] && [ "${step#sh:}" = "$step" ]; then
      # shellcheck disable=SC2086 # the arguments are words
      ${TOLVANE_EMULATOR:+"$TOLVANE_EMULATOR"} "$program" ${TOLVANE_ARGS:-} & pid=$!
    fi
    case $step in
      sh:*) sh -c "${step#sh:}" || fail "'${step#sh:}' failed" ;;
      exists:*) local until=$((SECONDS + timeout_s))
                while [ ! -e "${step#exists:}" ]; do
                  [ $SECONDS -lt $until ] || { kill "$pid"; fail "${step#exists:} was not made"; }
                  sleep 0.1
                done ;;
      open:*) window=$(wait_window "${step#open:}") || { kill "$pid"; fail "window '${step#open:}' did not open"; }
              focus "$window" ;;
      see:*) window=$(wait_window "${step#see:}") || { kill "$pid"; fail "window '${step#see:}' did not open"; } ;;
      gone:*) wait_gone "${step#gone:}" || { kill "$pid"; fail "window '${step#gone:}' did not close"; } ;;
      shot:*) sleep 0.5; screenshot "$window" "$out/${step#shot:}" ;;
      screen:*) sleep 0.5; screenshot root "$out/${step#screen:}" ;;
      right:*) xdotool mousemove --window "$window" $(point "$window" ${step#right:}) click 3 ;;
      click:*) xdotool mousemove --window "$window" $(point "$window" ${step#click:}) click 1 ;;
      move:*) xdotool windowmove "$window" ${step#move:}; sleep 0.5 ;;
      sleep:*) sleep "${step#sleep:}" ;;
      apart:*) local other
               other=$(wait_window "${step#apart:}") || { kill "$pid"; fail "no window '${step#apart:}'"; }
               apart "$window" "$other" ||
                 { kill "$pid"; fail "window $window ($(frame "$window")) overlaps '${step#apart:}' ($(frame "$other"))"; } ;;
      front:*) wait_root_window _NET_CLIENT_LIST_STACKING "${step#front:}" ||
                 { kill "$pid"; fail "'${step#front:}' is not in front"; } ;;
      active:*) wait_root_window _NET_ACTIVE_WINDOW "${step#active:}" ||
                  { kill "$pid"; fail "'${step#active:}' is not the active window"; } ;;
      clip:*) local until=$((SECONDS + timeout_s))
              until [ "$(xclip -selection clipboard -o 2>/dev/null)" = "${step#clip:}" ]; do
                [ $SECONDS -lt $until ] ||
                  { kill "$pid"; fail "the clipboard holds '$(xclip -selection clipboard -o 2>/dev/null)', not '${step#clip:}'"; }
                sleep 0.1
              done ;;
      *) xdotool key "$step"; sleep 0.3 ;;
    esac
  done
  local deadline=$((SECONDS + timeout_s))
  while kill -0 "$pid" 2>/dev/null; do
    [ $SECONDS -lt $deadline ] || { kill "$pid"; fail "program still running after the last step"; }
    sleep 0.1
  done
  wait "$pid"; local status=$?
  [ "$status" -eq 0 ] || fail "program ended with status $status"
}

case "${1:-}" in
  screens) shift; screens "$@" ;;
  play) shift; play "$@" ;;
  *) fail "usage: $0 screens PROGRAM OUTDIR XCLOSE | play PROGRAM OUTDIR STEP..." ;;
esac
