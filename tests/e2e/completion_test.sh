#!/usr/bin/env bash
# The shell completions offer what the program itself names: its options as
# --help lists them, the tables as --list finds them after "@" and after -t,
# and files elsewhere. Usage: completion_test.sh SHELL PROGRAM_DIR COMPLETION_DIR
# SHELL is bash, fish or zsh; a shell that is not installed skips (77).
set -euo pipefail
shell=$1
program_dir=$2
completion_dir=$3
command -v "$shell" >/dev/null || { echo "$shell is not installed"; exit 77; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/config/mirvo"
printf 'a b\r\n' > "$work/mine.XL"
printf 'a b\r\n' > "$work/config/mirvo/own.XL"
: > "$work/notes.txt"
mkdir "$work/notesdir"
cd "$work"
export PATH="$program_dir:$PATH" XDG_CONFIG_HOME="$work/config"

failures=0
# expect WORDS... :: EXPECTED: the completions of the last word, one a line,
# sorted.
expect() {
    local words=()
    while [[ $1 != "::" ]]; do words+=("$1"); shift; done
    shift
    local expected
    expected=$(printf '%s\n' "$@" | sort)
    local got
    case $shell in
        bash)
            got=$(bash -c 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1));
                           _mirvo; printf "%s\n" "${COMPREPLY[@]}"' \
                  _ "$completion_dir/mirvo.bash" "${words[@]}" | sort)
            ;;
        fish)
            got=$(fish -c 'source $argv[1]; complete -C (string join " " -- $argv[2..-1])' \
                  "$completion_dir/mirvo.fish" "${words[@]}" | cut -f1 | sort)
            ;;
    esac
    if [[ $got != "$expected" ]]; then
        echo "FAIL: ${words[*]}"
        echo "  expected: $(echo $expected)"
        echo "  got:      $(echo $got)"
        failures=$((failures + 1))
    fi
}

if [[ $shell == zsh ]]; then
    # zsh completes only on its line editor; the function must at least load.
    zsh -n "$completion_dir/_mirvo"
    exit 0
fi

expect mirvo @utf43 :: @utf437 @utf437g
expect mirvo @min :: @mine
expect mirvo @ow :: @own
expect mirvo -t unix :: unix2pc
expect mirvo -q --table utf43 :: utf437 utf437g
expect mirvo -i @unix2pc notes.t :: notes.txt
# Every option the help names is offered, and nothing that is none.
options=$(mirvo --help | awk '/^  (-|mirvo )/ { for (i = 1; i <= NF; i++) print $i }' |
          tr -d '[],|' | grep -E '^--?[A-Za-z][-A-Za-z]*$' | sort -u)
# shellcheck disable=SC2086
expect mirvo -- :: $(printf '%s\n' $options | grep -E '^--')
expect mirvo --ta :: --table
expect mirvo -q --in :: --in-place
for option in --in-place --table --check --list --quiet -t -i -q; do
    grep -qx -- "$option" <<<"$options" || { echo "FAIL: --help names no $option"; failures=$((failures + 1)); }
done
exit $((failures > 0))
