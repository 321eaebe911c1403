# Completion of mirvo's command line in fish: options, the names of the
# tables a run would find (as mirvo --list lists them) after "@" and after
# -t or --table, and file names everywhere else.

function __mirvo_program
    set -l words (commandline -opc)
    echo $words[1]
end

function __mirvo_tables
    set -l program (__mirvo_program)
    command $program --list 2>/dev/null | string match -r '^@\S+' | string sub -s 2
end

function __mirvo_options
    set -l program (__mirvo_program)
    command $program --help 2>/dev/null | string match -r '^  (?:-|mirvo ).*' \
        | string match -a -r -g '(?:^|[\s,|\[])(--?[A-Za-z][-A-Za-z]*)(?=[\s,|\]]|$)'
end

function __mirvo_after_table_option
    set -l words (commandline -opc)
    contains -- $words[-1] -t --table
end

complete -c mirvo -n __mirvo_after_table_option -f -a '(__mirvo_tables)'
complete -c mirvo -n 'string match -q -- "@*" (commandline -ct)' -f -a '(__mirvo_tables | string replace -r "^" "@")'
complete -c mirvo -n 'string match -q -r -- "^-." (commandline -ct)' -f -a '(__mirvo_options)'
