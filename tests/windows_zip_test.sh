#!/usr/bin/env bash
# The zip as a user unpacks it: it holds the manual that mirvo --help points
# to, the help's examples are for Windows' shells, and docs/WINDOWS.md lists
# every file of the zip but the tables.
#   windows_zip_test.sh CPACK CPACK_CONFIG WINE_RUN WINDOWS_MD
# Status 0 when all holds, 1 with what was seen when not.
set -euo pipefail

cpack=$1
config=$2
wine_run=$3
windows_md=$4

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

"$cpack" -G ZIP --config "$config" -B "$work/pack" >"$work/cpack.log" 2>&1 ||
  fail "cpack: $(cat "$work/cpack.log")"
zip=$(ls "$work"/pack/*.zip)
unzip -q "$zip" -d "$work/unpacked"
folder=$(ls -d "$work"/unpacked/*/)
folder=${folder%/}

for file in mirvo.exe mirvo.txt README.md LICENSE docs/WINDOWS.md unix2pc.XL; do
  [ -f "$folder/$file" ] || fail "the zip has no $file: $(cd "$folder" && find . -type f | head -20)"
done

# The help names the manual beside the program, and that file is there.
"$wine_run" "$folder/mirvo.exe" --help </dev/null >"$work/help" 2>"$work/err" ||
  fail "mirvo --help: $(cat "$work/err")"
tr -d '\r' <"$work/help" >"$work/help.txt"
grep -q '^See mirvo.txt, beside mirvo.exe, for ' "$work/help.txt" ||
  fail "the help does not point to mirvo.txt: $(tail -3 "$work/help.txt")"
for form in 'for /r %f in (\*.txt) do @mirvo' 'Get-ChildItem -Recurse' "ForEach-Object { mirvo -q -i '@unix2pc'"; do
  grep -q -- "$form" "$work/help.txt" || fail "the help has no example with: $form"
done
for form in 'xargs' 'find \.' '| less' 'mirvo(1)'; do
  ! grep -q -- "$form" "$work/help.txt" || fail "the help still has: $form"
done

# The manual is the man page, as plain text with CR LF line ends, nothing
# in it but printable ASCII.
head -1 "$folder/mirvo.txt" | grep -q '^MIRVO(1) ' || fail "mirvo.txt: $(head -1 "$folder/mirvo.txt")"
grep -q 'Translation succesful!' "$folder/mirvo.txt" || fail "mirvo.txt lacks the messages"
[ "$(grep -c $'\r$' "$folder/mirvo.txt")" -eq "$(wc -l <"$folder/mirvo.txt")" ] ||
  fail "mirvo.txt has lines without CR LF"
! LC_ALL=C grep -q $'[^\r -~]' "$folder/mirvo.txt" || fail "mirvo.txt has bytes other than printable ASCII"

# docs/WINDOWS.md names every file of the zip but the tables.
(cd "$folder" && find . -type f ! -name '*.XL' | sed 's|^\./||') >"$work/files"
while read -r file; do
  grep -qF "\`$file\`" "$windows_md" || fail "docs/WINDOWS.md does not list $file"
done <"$work/files"
