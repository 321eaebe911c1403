#!/bin/sh
# The run's fixed storage starts as the zero bytes the system hands over: its
# objects lie in .bss, and the program's initialised data stays small. A
# default of a member that is not zero bytes would move a whole object of
# hundreds of kilobytes into .data, into the file and its start.
#   start_storage_test.sh PROGRAM
set -eu
command -v size >/dev/null || { echo "size (binutils) is not installed"; exit 77; }
data=$(size -A "$1" | awk '$1 == ".data" { print $2 }')
bss=$(size -A "$1" | awk '$1 == ".bss" { print $2 }')
echo ".data $data bytes, .bss $bss bytes"
[ "${data:-0}" -lt 65536 ] || { echo "FAIL: .data holds $data bytes, 64 KiB at most"; exit 1; }
[ "${bss:-0}" -gt 524288 ] || { echo "FAIL: .bss holds $bss bytes: where is the run's state?"; exit 1; }
