#!/usr/bin/env bash
# The README, --help and the man page give one synopsis, form for form.
# Usage: synopsis_test.sh PROGRAM README MANPAGE (77 without groff)
set -euo pipefail
program=$1 readme=$2 manpage=$3
command -v groff >/dev/null || { echo "groff is not installed"; exit 77; }
normal() { tr 'A-Z' 'a-z' | sed -E 's/^ +//; s/ +/ /g; s/ $//'; }
from_help=$("$program" --help | sed -n '/^Usage:/,/^$/p' | grep '^  mirvo ' |
            sed -E 's/^  //; s/ {2,}[^ ].*$//' | normal)
# The first block after the heading "## Usage".
from_readme=$(awk '/^## Usage/ { usage = 1 } usage && /^```/ { if (block) exit; block = 1; next }
                   block' "$readme" | grep '^mirvo ' | normal)
from_man=$(groff -man -Tutf8 -P-cbou "$manpage" 2>/dev/null |
           sed -n '/^SYNOPSIS/,/^[A-Z]/p' | grep '^ *mirvo ' | normal)
status=0
for source in readme man; do
    other=from_$source
    if [ "$from_help" != "${!other}" ]; then
        echo "FAIL: the $source synopsis differs from --help's:"
        diff <(echo "$from_help") <(echo "${!other}") || true
        status=1
    fi
done
[ -n "$from_help" ] || { echo "FAIL: no synopsis in --help"; status=1; }
exit $status
