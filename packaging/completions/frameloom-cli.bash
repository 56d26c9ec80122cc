# bash completion for frameloom-cli: its options, the presets, folders after
# -o, and folders and video files (.mov, .mp4, .mxf in any case) as PATHs.

_frameloom_cli_paths()
{
    local only_folders=$1 cur=$2 candidate lower
    COMPREPLY=()
    compopt -o filenames 2>/dev/null
    while IFS= read -r candidate; do
        lower=${candidate,,}
        if [[ -d $candidate ]]; then
            COMPREPLY+=("$candidate")
        elif [[ $only_folders == no && ( $lower == *.mov || $lower == *.mp4 || $lower == *.mxf ) ]]; then
            COMPREPLY+=("$candidate")
        fi
    done < <(compgen -f -- "$cur")
}

_frameloom_cli()
{
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]} i
    for ((i = 1; i < COMP_CWORD; i++)); do
        if [[ ${COMP_WORDS[i]} == -- ]]; then
            _frameloom_cli_paths no "$cur"
            return
        fi
    done
    case $prev in
        --preset)
            mapfile -t COMPREPLY < <(compgen -W 'standard smaller tiny' -- "$cur")
            return
            ;;
        # -o, also last of a group of short options (-ro).
        -o | --output | -[!-]*o)
            _frameloom_cli_paths yes "$cur"
            return
            ;;
        --jobs)
            COMPREPLY=()
            return
            ;;
    esac
    if [[ $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W '--preset --output -o --recursive -r --no-burn-in --jobs --json
            --no-wait --list --null -0 --plan --run-step --join --abandon --help -h --version --' -- "$cur")
        return
    fi
    _frameloom_cli_paths no "$cur"
}

complete -F _frameloom_cli frameloom-cli
