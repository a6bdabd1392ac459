# bash completion for pagina-build: its options after "-" (read from the
# builder's own --help, so they are always the builder's), the viewer
# kinds' extensions after -o, and file names for the source and for the
# options that name a file.

# The option names in the help's first column: "  -o, --output FILE ..."
# gives -o and --output.
_pagina_build_options() {
    local line word
    while IFS= read -r line; do
        [[ $line =~ ^\ \ (-[a-z],\ |\ \ \ \ )(--[a-z0-9-]+) ]] || continue
        [[ ${BASH_REMATCH[1]} == -* ]] && printf '%s\n' "${BASH_REMATCH[1]%, }"
        printf '%s\n' "${BASH_REMATCH[2]}"
    done < <("$1" --help 2>/dev/null)
}

_pagina_build() {
    local cur=${COMP_WORDS[COMP_CWORD]}
    local prev=${COMP_WORDS[COMP_CWORD-1]}
    # "--image=FILE" reaches here as "--image" "=" "FILE".
    if [[ $cur == = ]]; then
        prev=${COMP_WORDS[COMP_CWORD-1]}
        cur=
    elif [[ $prev == = && $COMP_CWORD -ge 2 ]]; then
        prev=${COMP_WORDS[COMP_CWORD-2]}
    fi
    COMPREPLY=()
    case $prev in
        -o|--output)
            # Files and folders, and the name typed with each kind's
            # extension: .html/.htm a web page, .com DOS, .exe Windows (in
            # the name's case when it is all capitals).
            # "notes" and "notes.h" both give notes.html, notes.htm ...
            local ext extensions=(html htm com exe) stem=$cur
            [[ ${cur##*/} == *.* ]] && stem=${cur%.*}
            if [[ -n ${stem##*/} ]]; then
                [[ $stem == *[A-Z]* && $stem != *[a-z]* ]] && extensions=(HTML HTM COM EXE)
                for ext in "${extensions[@]}"; do
                    [[ $stem.$ext == "$cur"* ]] && COMPREPLY+=("$stem.$ext")
                done
            fi
            compopt -o filenames 2>/dev/null
            local IFS=$'\n'
            COMPREPLY+=($(compgen -f -- "$cur"))
            return 0
            ;;
        --banner-file|--image|--stub|--dos-stub|--web-stub|--windows-stub)
            compopt -o filenames 2>/dev/null
            local IFS=$'\n'
            COMPREPLY=($(compgen -f -- "$cur"))
            return 0
            ;;
        --banner|--title|--tabs)
            return 0
            ;;
    esac
    if [[ $cur == -* ]]; then
        local IFS=$'\n'
        COMPREPLY=($(compgen -W "$(_pagina_build_options "${COMP_WORDS[0]}")" -- "$cur"))
        return 0
    fi
    compopt -o filenames 2>/dev/null
    local IFS=$'\n'
    COMPREPLY=($(compgen -f -- "$cur"))
}
complete -F _pagina_build pagina-build
