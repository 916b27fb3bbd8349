# bash completion for vozad

_vozad() {
    local cur=${COMP_WORDS[COMP_CWORD]}
    local i word takes_arg=0
    COMPREPLY=()
    # Walk the words before the cursor as the option scanner would.
    for ((i = 1; i < COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        if ((takes_arg)); then
            takes_arg=0
            continue
        fi
        case $word in
            --) return 0 ;;        # operands follow
            -?*) ;;
            *) return 0 ;;         # an operand: options are over
        esac
        # A cluster whose last letter takes an argument consumes the next word.
        case $word in
            -*[dfie]) [[ ${word:1} =~ ^[cv]*[dfie]$ ]] && takes_arg=1 ;;
        esac
    done
    if ((takes_arg)); then
        case ${COMP_WORDS[COMP_CWORD - 1]} in
            *f) mapfile -t COMPREPLY < <(compgen -W "hex dec dot" -- "$cur") ;;
        esac
        return 0
    fi
    if [[ -z $cur || $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "-c -d -e -f -h -i -v" -- "$cur")
    fi
    return 0
}
complete -F _vozad vozad
