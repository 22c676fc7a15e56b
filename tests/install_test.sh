#!/usr/bin/env bash
# Installs the build into a temporary prefix, builds a separate project
# against it with find_package(Marlock), and converts a file with it.
set -euo pipefail
build=$1
consumer=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --install "$build" --prefix "$work/prefix" >/dev/null
cmake -S "$consumer" -B "$work/consumer" -DCMAKE_PREFIX_PATH="$work/prefix" >/dev/null
cmake --build "$work/consumer" >/dev/null

# A module holding one code record.
printf '\xC4\x01\x00\x3B\xC0\x03\x00\x01M\xF0\x66\x0A\x00\x00\x00\x00\x00\x00\x00\x10\x00\xAA\x00\xC6\x02\x00\x00\x38' >"$work/in.aof"
"$work/consumer/consumer" "$work/in.aof" "$work/out.abs"
test -s "$work/out.abs"
"$work/prefix/bin/marlock" check "$work/out.abs"
test -f "$work/prefix/share/man/man1/marlock.1.gz"
test -f "$work/prefix/lib/pkgconfig/marlock.pc"
echo "install test passed"
