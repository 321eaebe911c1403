#!/bin/sh
# The man page renders without a single groff warning.
#   man_page_test.sh PAGE
# Exits 77 (a skip) where groff is not installed.
page=$1
command -v groff >/dev/null 2>&1 || { echo "groff is not installed"; exit 77; }
[ -f "$page" ] || { echo "no man page at $page"; exit 1; }
if ! warnings=$(groff -man -Tutf8 -ww -z "$page" 2>&1); then
  printf '%s\n' "$warnings"
  exit 1
fi
if [ -n "$warnings" ]; then
  printf '%s\n' "$warnings"
  exit 1
fi
echo "$page renders without warnings"
