#!/usr/bin/env bash
# The folder the zip holds, as the install writes it (the zip is that folder,
# packed; .ci/windows-check unpacks the zip itself): it holds the manual that
# mirvo --help points to, the help's examples are for Windows' shells, and
# docs/WINDOWS.md lists every file of it but the tables. The install builds
# nothing, so no program other tests run is written meanwhile. The manual
# and the README are written for it: cmd and PowerShell, no link outside.
#   windows_zip_test.sh CMAKE BUILD_DIR WINE_RUN WINDOWS_MD
# Status 0 when all holds, 1 with what was seen when not.
set -euo pipefail
export LC_ALL=C.UTF-8

cmake=$1
build=$2
wine_run=$3
windows_md=$4

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

folder="$work/mirvo-windows-x64"
"$cmake" --install "$build" --prefix "$folder" >"$work/install.log" 2>&1 ||
  fail "cmake --install: $(cat "$work/install.log")"

for file in mirvo.exe mirvo.txt README.md LICENSE docs/WINDOWS.md unix2pc.XL; do
  [ -f "$folder/$file" ] || fail "the zip has no $file: $(cd "$folder" && find . -type f | head -20)"
done

# The help names the manual beside the program, and that file is there.
"$wine_run" "$folder/mirvo.exe" --help </dev/null >"$work/help" 2>"$work/err" ||
  fail "mirvo --help: $(cat "$work/err")"
tr -d '\r' <"$work/help" >"$work/help.txt"
grep -q '^See mirvo.txt, beside mirvo.exe, for ' "$work/help.txt" ||
  fail "the help does not point to mirvo.txt: $(tail -3 "$work/help.txt")"
for form in 'for /r %f in (\*.txt) do @mirvo' 'Get-ChildItem -Recurse' 'ForEach-Object { mirvo -q -i -t unix2pc'; do
  grep -q -- "$form" "$work/help.txt" || fail "the help has no example with: $form"
done
for form in 'xargs' 'find \.' '| less' 'mirvo(1)'; do
  ! grep -q -- "$form" "$work/help.txt" || fail "the help still has: $form"
done

# The manual is the man page, as plain text in UTF-8 with CR LF line ends,
# its options written with ASCII hyphens, no backspaces or escapes in it.
manual="$folder/mirvo.txt"
head -1 "$manual" | grep -q '^MIRVO(1) ' || fail "mirvo.txt: $(head -1 "$manual")"
grep -q 'Translation succesful!' "$manual" || fail "mirvo.txt lacks the messages"
grep -q -- ' --show ' "$manual" || fail "mirvo.txt has no --show in ASCII hyphens"
[ "$(grep -c $'\r$' "$manual")" -eq "$(wc -l <"$manual")" ] || fail "mirvo.txt has lines without CR LF"
iconv -f UTF-8 -t UTF-8 "$manual" >/dev/null || fail "mirvo.txt is not UTF-8"
! LC_ALL=C grep -q $'[\b\e]' "$manual" || fail "mirvo.txt has backspaces or escapes"
! grep -q $'\u2010\|\u2212' "$manual" || fail "mirvo.txt has Unicode hyphens or minus signs"

# The manual is written for Windows: its examples in cmd and PowerShell, no
# sentence that holds on POSIX alone. Its text is searched as one line, with
# runs of blanks as one.
tr '\r\n' '  ' <"$manual" | tr -s ' ' >"$work/manual.flat"
for form in 'for /r %f in (\*.txt) do @mirvo' 'Get-ChildItem -Recurse' 'ForEach-Object { mirvo' \
  'mirvo -q -i -k @unix2pc \*.txt' '/? and -? give the help' 'taskkill /f' 'ReplaceFileW'; do
  grep -q -- "$form" "$work/manual.flat" || fail "mirvo.txt has no: $form"
done
for form in '/dev/' 'kill -9' 'set-user-ID' 'xargs' 'find \.' 'umask' 'symbolic link' '| less' \
  'iconv' 'XDG_CONFIG_HOME' 'libexec'; do
  ! grep -q -- "$form" "$work/manual.flat" || fail "mirvo.txt still has: $form"
done

# Every link of the zip's Markdown files leads to a file of the zip.
for page in README.md docs/WINDOWS.md; do
  { grep -o '\]([^)]*)' "$folder/$page" || true; } | sed 's/^](//; s/)$//; s/#.*//' | while read -r target; do
    [ -n "$target" ] || continue
    [ -f "$(dirname "$folder/$page")/$target" ] || [ -f "$folder/$target" ] ||
      fail "$page links to $target, which the zip does not hold"
  done
done

# docs/WINDOWS.md names every file of the zip but the tables.
(cd "$folder" && find . -type f ! -name '*.XL' | sed 's|^\./||') >"$work/files"
while read -r file; do
  grep -qF "\`$file\`" "$windows_md" || fail "docs/WINDOWS.md does not list $file"
done <"$work/files"
