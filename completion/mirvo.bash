# Completion of mirvo's command line in bash: options, the names of the
# tables a run would find (as mirvo --list lists them) after "@" and after
# -t or --table, and file names everywhere else.

# The options and command words, as the program's own help names them.
_mirvo_options() {
    "$1" --help 2>/dev/null | awk '/^  (-|mirvo )/ {
        for (i = 1; i <= NF; i++) {
            word = $i
            gsub(/^[[,|]+|[],|]+$/, "", word)
            if (word ~ /^--?[A-Za-z][-A-Za-z]*$/) print word
        }
    }' | sort -u
}

# The table names, without their "@".
_mirvo_tables() {
    "$1" --list 2>/dev/null | awk '$1 ~ /^@/ { print substr($1, 2) }' | sort -u
}

_mirvo() {
    local cur=${COMP_WORDS[COMP_CWORD]}
    local prev=
    ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
    local program=${COMP_WORDS[0]}
    local IFS=$'\n'
    COMPREPLY=()
    case $prev in
        -t | --table)
            COMPREPLY=($(compgen -W "$(_mirvo_tables "$program")" -- "$cur"))
            return
            ;;
    esac
    case $cur in
        @*)
            COMPREPLY=($(compgen -P @ -W "$(_mirvo_tables "$program")" -- "${cur#@}"))
            ;;
        -?*)
            COMPREPLY=($(compgen -W "$(_mirvo_options "$program")" -- "$cur"))
            ;;
        *)
            compopt -o filenames 2>/dev/null
            COMPREPLY=($(compgen -f -- "$cur"))
            ;;
    esac
}

complete -F _mirvo mirvo
