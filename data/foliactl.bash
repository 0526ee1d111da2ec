# bash completion for foliactl                                     -*- shell-script -*-
# Commands and options as "foliactl --help" lists them.

# Files whose names end in one of the given extensions (any letter case), and folders.
_foliactl_files() {
    local file ext
    compopt -o filenames 2>/dev/null
    mapfile -t COMPREPLY < <(compgen -d -- "$cur")
    while IFS= read -r file; do
        [[ -d $file ]] && continue
        for ext in "$@"; do
            if [[ ${file,,} == *."$ext" ]]; then
                COMPREPLY+=("$file")
                break
            fi
        done
    done < <(compgen -f -- "$cur")
}

_foliactl() {
    local cur prev words cword
    if declare -F _init_completion >/dev/null 2>&1; then
        _init_completion -n = || return
    else
        cur=${COMP_WORDS[COMP_CWORD]}
        prev=${COMP_WORDS[COMP_CWORD - 1]}
        words=("${COMP_WORDS[@]}")
        cword=$COMP_CWORD
    fi

    local commands="create groups list search show add-group add rename-group
        delete-group move delete trash backups restore password check backup repair convert
        export"

    if ((cword == 1)); then
        mapfile -t COMPREPLY < <(compgen -W "$commands --help" -- "$cur")
        return 0
    fi

    local command=${words[1]}
    local options=""
    case $command in
        list) options="--group" ;;
        search) options="--content" ;;
        repair) options="--from-copies" ;;
        show) options="--format" ;;
        add) options="--group --title --priority --icon --color --body" ;;
        export) options="--group --document --format --out" ;;
    esac

    # The value of an option.
    case $prev in
        --format)
            if [[ $command == export ]]; then
                mapfile -t COMPREPLY < <(compgen -W "html pdf md rtf txt" -- "$cur")
            else
                mapfile -t COMPREPLY < <(compgen -W "rtf html txt" -- "$cur")
            fi
            return 0
            ;;
        --out)
            compopt -o filenames 2>/dev/null
            mapfile -t COMPREPLY < <(compgen -d -- "$cur")
            return 0
            ;;
        --priority)
            # Labels with spaces: one per line, each quoted for the command line. Alta, the
            # default of a new document, comes first.
            local label
            COMPREPLY=()
            for label in "Alta" "Sobre lo Normal" "Normal" "Debajo de lo Normal" "Baja"; do
                [[ $label == "$cur"* ]] && COMPREPLY+=("$(printf '%q' "$label")")
            done
            return 0
            ;;
        --body)
            _foliactl_files rtf html htm txt
            [[ -z $cur || $cur == - ]] && COMPREPLY+=(-)
            return 0
            ;;
        --group | --document | --title | --icon | --color)
            return 0
            ;;
    esac

    if [[ $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$options --help" -- "$cur")
        return 0
    fi

    # Which positional argument is being written.
    local i position=0
    for ((i = 2; i < cword; i++)); do
        case ${words[i]} in
            --group | --document | --title | --priority | --icon | --color | --body | --format | --out) ((i++)) ;;
            -*) ;;
            *) ((position++)) ;;
        esac
    done

    if [[ $command == convert ]]; then
        ((position < 2)) && _foliactl_files rtf html htm txt
    elif [[ $command == trash ]]; then
        if ((position == 0)); then
            mapfile -t COMPREPLY < <(compgen -W "list restore empty" -- "$cur")
        elif ((position == 1)); then
            _foliactl_files qbx
        fi
    elif [[ $command == restore ]] && ((position == 1)); then
        _foliactl_files qbx
    elif ((position == 0)); then
        _foliactl_files qbx
    elif [[ $command == backup ]] && ((position == 1)); then
        compopt -o filenames 2>/dev/null
        mapfile -t COMPREPLY < <(compgen -f -- "$cur")
    fi
    return 0
} &&
    complete -F _foliactl foliactl

# ex: filetype=sh
