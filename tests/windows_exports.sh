#!/bin/sh
# Checks the Windows files as the system loader sees them:
#   windows_exports.sh OBJDUMP Marlock.dll Tolvane.exe marlock.exe
# Marlock.dll exports fConvert(CString, CString) and nothing else; Tolvane.exe
# imports it from Marlock.dll when it is loaded; none of the three needs
# a run-time DLL of the compiler (libstdc++, libgcc, winpthread), so that
# they run on a Windows without them; and none carries debug information
# (it is shipped apart, in FILE.debug).
set -u
objdump=$1 dll=$2 gui=$3 tool=$4
status=0

exports=$("$objdump" -p "$dll" |
  sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' | awk '/^\t\[/ { print $NF }')
if [ "$exports" != "_Z8fConvert7CStringS_" ]; then
  printf '%s exports, besides or instead of fConvert(CString, CString):\n%s\n' "$dll" "$exports"
  status=1
fi

imported=$("$objdump" -p "$gui" |
  awk '/DLL Name:/ { dll = $3 } dll == "Marlock.dll" && /fConvert/ { print $NF }')
if [ "$imported" != "_Z8fConvert7CStringS_" ]; then
  echo "$gui does not import fConvert from Marlock.dll at load time"
  status=1
fi

for file in "$dll" "$gui" "$tool"; do
  runtime=$("$objdump" -p "$file" | awk '/DLL Name:/ { print $3 }' |
    grep -i -E '^(libstdc\+\+|libgcc|libwinpthread)' || true)
  if [ -n "$runtime" ]; then
    printf '%s needs the compiler run time: %s\n' "$file" "$runtime"
    status=1
  fi
  debug=$("$objdump" -h "$file" | awk '$2 ~ /^\.debug_/ { print $2 }')
  if [ -n "$debug" ]; then
    printf '%s carries debug information:\n%s\n' "$file" "$debug"
    status=1
  fi
done
exit $status
