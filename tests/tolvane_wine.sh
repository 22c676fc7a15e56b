#!/bin/sh
# Runs Tolvane.exe under wine on the X display of the caller (a virtual one
# from xvfb-run): waits for the main dialog "Ostrelle ", saves a screenshot of
# it, opens the About box through its button (its mnemonic Alt+A), saves a
# screenshot of that too, closes it with OK, then ends the program with its
# Exit button (Alt+E) and waits for the program to end.
#   tolvane_wine.sh WINE-RUN Tolvane.exe ARTEFACTS-DIR
set -u
wine=$1 program=$2 artefacts=$3
mkdir -p "$artefacts"

fail() {
  echo "FAIL: $*" >&2
  import -window root "$artefacts/tolvane-wine-failure.png" 2>/dev/null
  kill "$pid" 2>/dev/null
  exit 1
}

# Waits until a window named exactly $1 shows (or, with "gone", vanishes).
wait_window() {
  i=0
  while [ $i -lt 600 ]; do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1)
    if [ "${2:-}" = gone ]; then [ -z "$id" ] && return 0; else [ -n "$id" ] && return 0; fi
    sleep 0.1
    i=$((i + 1))
  done
  return 1
}

wine=$(cd "$(dirname "$wine")" && pwd)/$(basename "$wine")
cd "$(dirname "$program")" || exit 1
"$wine" "./$(basename "$program")" &
pid=$!

wait_window "Ostrelle " || fail "the main dialog did not show"
main=$id
sleep 1 # let it paint
import -window "$main" "$artefacts/tolvane-wine-main.png" || fail "no screenshot of the main dialog"

xdotool windowactivate --sync "$main" 2>/dev/null || xdotool windowfocus --sync "$main"
xdotool key alt+a
wait_window "About Ostrelle" || fail "the About button did not open the About box"
about=$id
sleep 1
import -window "$about" "$artefacts/tolvane-wine-about.png" || fail "no screenshot of the About box"
xdotool key Return
wait_window "About Ostrelle" gone || fail "OK did not close the About box"

xdotool windowactivate --sync "$main" 2>/dev/null || xdotool windowfocus --sync "$main"
xdotool key alt+e
i=0
while kill -0 "$pid" 2>/dev/null; do
  [ $i -lt 300 ] || fail "Exit did not end the program"
  sleep 0.1
  i=$((i + 1))
done
wait "$pid"
status=$?
[ "$status" -eq 0 ] || { echo "FAIL: the program ended with status $status" >&2; exit 1; }
echo "Tolvane.exe showed its dialogs and ended; screenshots in $artefacts"
