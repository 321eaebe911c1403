#!/bin/sh
# The shipped tables are what tables/make_tables.py writes, file for file.
#   tables_generated_test.sh TABLES_DIR
# Exits 77 (a skip) where python3 is not installed.
tables=$1
command -v python3 >/dev/null 2>&1 || { echo "python3 is not installed"; exit 77; }
out=$(mktemp -d) || exit 1
trap 'rm -rf "$out"' EXIT
python3 "$tables/make_tables.py" "$out" || exit 1
status=0
for name in $( (ls "$out"; cd "$tables" && ls -- *.XL) | sort -u); do
  if ! cmp -s "$out/$name" "$tables/$name"; then
    echo "$name: the shipped file is not what make_tables.py writes"
    status=1
  fi
done
[ $status = 0 ] && echo "every shipped table is what make_tables.py writes"
exit $status
