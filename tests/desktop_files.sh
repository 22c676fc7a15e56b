#!/bin/sh
# Tolvane's files for Linux desktops, checked with the desktop's own tools:
#   - the desktop entry passes desktop-file-validate, the AppStream file
#     appstreamcli validate, and the release it names is the project's
#     newest (version and date of the Debian changelog);
#   - with the file types added to a MIME database of their own, .aof files
#     are application/x-aomf, by name and, without a known extension, by
#     their first byte; .abs files are application/x-omf-xa; and with the
#     desktop entry beside it, Tolvane is what opens application/x-aomf.
#   desktop_files.sh SOURCE-DIR VERSION
set -eu
src=$1 version=$2
resources=$src/frontend/resources
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "desktop_files: $*" >&2; exit 1; }

desktop-file-validate "$resources/org.marlock.Tolvane.desktop"
appstreamcli validate --no-net "$resources/org.marlock.Tolvane.metainfo.xml"

release=$(sed -n 's/.*<release version="\([^"]*\)" date="\([^"]*\)".*/\1 \2/p' \
  "$resources/org.marlock.Tolvane.metainfo.xml" | head -1)
changed=$(sed -n '1s/^marlock (\([^)]*\)).*/\1/p' "$src/packaging/debian/changelog")
when=$(date -u -d "$(sed -n 's/^ -- .*>  //p' "$src/packaging/debian/changelog" | head -1)" +%F)
[ "$release" = "$version $when" ] && [ "$changed" = "$version" ] ||
  fail "the newest release is '$release'; the project is $version, the changelog $changed of $when"

export XDG_DATA_HOME="$work/share" XDG_DATA_DIRS="$work/share:/usr/share" XDG_CONFIG_HOME="$work/config"
mkdir -p "$work/share/mime/packages" "$work/share/applications" "$work/files"
cp "$resources/marlock.xml" "$work/share/mime/packages/"
update-mime-database "$work/share/mime"
cp "$resources/org.marlock.Tolvane.desktop" "$work/share/applications/"
update-desktop-database "$work/share/applications"

cp "$src/examples/blink.aof" "$work/files/blink.aof"
cp "$src/examples/blink.aof" "$work/files/blink"
printf '\377\000' >"$work/files/blink.abs"
printf '\304\214esky text\n' >"$work/files/text" # "Česky": U+010C is C4 8C in UTF-8
for case in "blink.aof application/x-aomf" "blink application/x-aomf" \
            "blink.abs application/x-omf-xa" "text text/plain"; do
  set -- $case
  found=$(xdg-mime query filetype "$work/files/$1")
  [ "$found" = "$2" ] || fail "$1 is $found, not $2"
done
opener=$(xdg-mime query default application/x-aomf)
[ "$opener" = org.marlock.Tolvane.desktop ] || fail "application/x-aomf opens with '$opener'"
echo "desktop files valid; .aof opens with $opener"
