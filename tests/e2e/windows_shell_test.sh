#!/usr/bin/env bash
# mirvo.exe run from a POSIX shell under wine, as only a shell can start it:
# on a console (a pseudo-terminal through script(1), which wine makes a real
# console of), and with standard streams that are files the shell opened,
# whose identity wine cannot read.
#   windows_shell_test.sh CASE MIRVO_EXE WINE_RUN TABLES_DIR
# Status 0 when the case holds, 1 with what was seen when not.
set -euo pipefail

case_name=$1
program=$2
wine_run=$3
tables=$4

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
export LANG=C.UTF-8 LC_ALL=C.UTF-8

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Runs the program on a console; what the terminal got goes to the file
# $1, with the cursor sequences wine writes and the terminal's CR before
# each LF taken out.
on_console() {
  local seen=$1
  shift
  local command="'$wine_run' '$program'"
  for word in "$@"; do command+=" '$word'"; done
  script -qec "$command" /dev/null </dev/null >"$work/raw" || true
  sed -e 's/\x1b\[[0-9;?]*[a-zA-Z]//g' -e 's/\r\r$/\r/' "$work/raw" >"$seen"
}

# The console shows data bytes in its code page: code page 437 under wine,
# whose characters the terminal gets in UTF-8.
as_console_shows() { iconv -f CP437 -t UTF-8 "$1"; }

case $case_name in
  show-writes-table-bytes-to-a-console)
    # The table goes out as the same bytes it has in a pipe, each shown as
    # the console's code page has it; nothing is decoded as UTF-8 (which
    # would make every byte from 0x80 up U+FFFD).
    cp "$tables/iso2pc.XL" .
    "$wine_run" "$program" --show @iso2pc </dev/null >piped 2>/dev/null ||
      fail "--show into a pipe failed"
    grep -q $'\xe9' piped || fail "--show @iso2pc has no byte 0xE9"
    on_console seen --show @iso2pc
    ! grep -q $'\xef\xbf\xbd' seen || fail "the console got U+FFFD: $(head -c 300 seen | od -c | head)"
    { printf 'Using local translation file.\r\n'; as_console_shows piped; } >expected
    cmp expected seen || fail "the console got other text than the bytes of --show"
    ;;
  translation-goes-to-a-console-as-bytes)
    printf 'caf\xe9 \x81\r\n' >in.txt
    printf '' >empty.XL
    on_console seen @empty in.txt -
    # The messages go to standard error, the same console.
    printf 'Using local translation file.\r\ncaf\xe9 \x81\r\nTranslation succesful!\r\n' >bytes
    as_console_shows bytes >expected
    cmp expected seen || fail "the console got: $(od -c seen | head)"
    ;;
  messages-to-a-console-are-text)
    # A name beyond ASCII in a message shows as its characters: the
    # message is text, written as UTF-16, not its UTF-8 bytes as data.
    printf '' >empty.XL
    on_console seen @empty "Gr$(printf '\xc3\xbc')ße.gone"
    printf 'File not found: Gr\xc3\xbc\xc3\x9fe.gone\r\n' >expected
    cmp expected seen || fail "the console got: $(od -c seen | head)"
    ;;
  infile-from-the-shell-is-not-emptied)
    # Standard input is in.txt, opened by the shell; in.txt as outfile
    # may be that very file, which nothing can tell here.
    printf 'abc' >in.txt
    printf 'a A\r\n' >t.XL
    status=0
    "$wine_run" "$program" @t - in.txt <in.txt >out 2>err || status=$?
    [ "$(cat in.txt)" = abc ] || fail "in.txt is now: $(od -c in.txt)"
    [ $status -eq 1 ] || fail "status $status"
    cat out err >messages
    printf 'Using local translation file.\r\nCannot tell whether infile and outfile are the same file: in.txt\r\n' |
      cmp - messages || fail "messages: $(cat messages)"
    ;;
  outfile-that-the-shell-opened-is-written-once)
    # out.txt is standard output too: the translation goes to it through
    # standard output, and the messages go elsewhere.
    printf 'abc' >in.txt
    printf 'a A\r\n' >t.XL
    status=0
    "$wine_run" "$program" @t in.txt out.txt >out.txt 2>err || status=$?
    [ $status -eq 0 ] || fail "status $status: $(cat err)"
    [ "$(od -An -c out.txt)" = "$(printf 'Abc' | od -An -c)" ] || fail "out.txt is now: $(od -c out.txt)"
    printf 'Using local translation file.\r\nTranslation succesful!\r\n' | cmp - err ||
      fail "messages: $(od -c err)"
    ;;
  ctrl-c-in-place-leaves-the-file-as-it-was)
    # Ctrl-C midway through a file translated into itself (wine hands the
    # program a SIGINT as the console's Ctrl-C): the file is as it was, and
    # the new file beside it is gone.
    printf '^J ^M^J\r\n' >t.XL
    head -c 100000000 /dev/zero | tr '\0' '\n' >big.txt
    cp big.txt before
    "$wine_run" "$program" -i -q @t big.txt </dev/null >out 2>err &
    pid=$!
    for _ in $(seq 2000); do
      compgen -G 'big.txt.mirvo-partial-*' >/dev/null && break
      sleep 0.005
    done
    compgen -G 'big.txt.mirvo-partial-*' >/dev/null || fail "no new file was seen: $(ls)"
    kill -INT "$pid"
    status=0
    wait "$pid" || status=$?
    [ $status -ne 0 ] || fail "the run ended with status 0 after Ctrl-C: $(cat err)"
    cmp -s before big.txt || fail "big.txt changed"
    ! compgen -G 'big.txt.mirvo-partial-*' >/dev/null || fail "left: $(ls)"
    ;;
  replace-that-fails-keeps-the-file-and-its-translation)
    # a.txt and A.TXT in one folder, which only Linux can make: wine finds
    # A.TXT under a.txt's name once a.txt is moved aside, so the new file
    # cannot take a.txt's place, nor a.txt go back to it. Neither is lost:
    # both stay, and the message names both.
    printf 'a A\r\n' >t.XL
    printf 'banana' >a.txt
    printf 'up' >A.TXT
    status=0
    "$wine_run" "$program" -i -q @t a.txt </dev/null >out 2>err || status=$?
    [ $status -eq 1 ] || fail "status $status: $(cat err)"
    [ ! -s out ] || fail "standard output: $(cat out)"
    [ "$(cat A.TXT)" = up ] || fail "A.TXT is now: $(cat A.TXT)"
    # The line after the one that names the local table.
    line=$(sed -n 2p err)
    [[ $line =~ ^'Cannot replace file: a.txt ('.+'; the file is now '([^ ]+)' and its translation '([^ ]+)', in its folder)'$'\r'$ ]] && [ "$(wc -l <err)" -eq 2 ] ||
      fail "message: $line"
    [ "$(cat "${BASH_REMATCH[1]}")" = banana ] || fail "${BASH_REMATCH[1]}: $(cat "${BASH_REMATCH[1]}")"
    [ "$(cat "${BASH_REMATCH[2]}")" = bAnAnA ] || fail "${BASH_REMATCH[2]}: $(cat "${BASH_REMATCH[2]}")"
    [ "$(ls | wc -l)" -eq 6 ] || fail "files: $(ls)"
    ;;
  *)
    echo "windows_shell_test: no case $case_name" >&2
    exit 2
    ;;
esac
