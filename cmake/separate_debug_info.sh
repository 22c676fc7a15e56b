#!/bin/sh
# The linker launcher of the shipped Windows files (SeparateDebugInfo.cmake):
#   separate_debug_info.sh OBJCOPY STRIP LINK-COMMAND...
# Runs the link command, then writes the debug sections of its output (-o
# FILE) to FILE.debug, strips FILE of them and of its symbols, and adds to
# FILE a .gnu_debuglink naming FILE.debug. The whole file name is kept:
# Marlock.dll and marlock.exe would share "marlock.debug" on a file system
# that ignores case.
set -e
# objcopy and strip write the time into the file's header: the release's
# (SOURCE_DATE_EPOCH), else none, so that the same source gives the same
# bytes.
SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-0}
export SOURCE_DATE_EPOCH
objcopy=$1 strip=$2
shift 2
"$@"
file= previous=
for argument; do
  [ "$previous" = -o ] && file=$argument
  previous=$argument
done
"$objcopy" --only-keep-debug "$file" "$file.debug"
"$strip" --strip-all "$file"
"$objcopy" --add-gnu-debuglink="$file.debug" "$file"
