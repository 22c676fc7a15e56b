#!/bin/sh
# The shipped Windows files as the loader reads their headers (objdump -p):
# each asks for a random load address (DYNAMIC_BASE) and for data that is
# not executable (NX_COMPAT), a 64-bit one for high-entropy addresses too
# (HIGH_ENTROPY_VA); none carries the time it was built at (the time stamp
# is SOURCE_DATE_EPOCH, unset in the test builds: zero), so that two builds
# of the same source are the same bytes.
#   pe_flags.sh OBJDUMP FILE...
set -u
objdump=$1
shift
status=0
for file; do
  headers=$("$objdump" -p "$file") || { echo "cannot read $file"; exit 1; }
  wanted="DYNAMIC_BASE NX_COMPAT"
  echo "$headers" | grep -q '^Magic.*020b' && wanted="$wanted HIGH_ENTROPY_VA" # PE32+
  for flag in $wanted; do
    echo "$headers" | sed -n '/^DllCharacteristics/,/^SizeOfStackReserve/p' | grep -qw "$flag" ||
      { echo "$(basename "$file"): no $flag"; status=1; }
  done
  echo "$headers" | grep -q '^Time/Date.*1970' ||
    { echo "$(basename "$file"): linked at $(echo "$headers" | sed -n 's/^Time\/Date\t*//p')"; status=1; }
done
exit $status
