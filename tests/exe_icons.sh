#!/bin/sh
# The icons in Tolvane.exe as Windows reads them (wrestool and icotool, from
# Debian's icoutils): icon 128, the program's own in Explorer, its shortcuts
# and its files, in 32-bit colour at 16, 24, 32, 48 and 256 pixels; the
# dialogs' icons 130 and 131 as they always were.
#   exe_icons.sh Tolvane.exe
set -eu
exe=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for id in 128 130 131; do
  wrestool -x --type=14 --name=$id "$exe" >"$work/$id.ico"
  echo "icon $id"
  icotool -l "$work/$id.ico" | sed 's/--index=[0-9]* //'
done >"$work/found.txt"

cat >"$work/expected.txt" <<'LIST'
icon 128
--icon --width=16 --height=16 --bit-depth=32 --palette-size=0
--icon --width=24 --height=24 --bit-depth=32 --palette-size=0
--icon --width=32 --height=32 --bit-depth=32 --palette-size=0
--icon --width=48 --height=48 --bit-depth=32 --palette-size=0
--icon --width=256 --height=256 --bit-depth=32 --palette-size=0
icon 130
--icon --width=32 --height=32 --bit-depth=4 --palette-size=16
--icon --width=48 --height=48 --bit-depth=8 --palette-size=256
icon 131
--icon --width=32 --height=32 --bit-depth=4 --palette-size=16
LIST
diff -u "$work/expected.txt" "$work/found.txt"
