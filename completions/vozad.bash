# bash completion for vozad

_vozad() {
    local cur=${COMP_WORDS[COMP_CWORD]}
    local i word takes_arg=0 last_option=
    local long_with_value="--include --include-file --exclude --exclude-file --seed --shard --skip --limit --family"
    local long_flags="--help --version --exclude-reserved --count --cidrs --ranges --shuffle --expanded --reverse"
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
        last_option=$word
        # A long option without '=' that takes a value consumes the next word,
        # and so does a cluster whose last letter takes an argument.
        case $word in
            --*=*) ;;
            --*) [[ " $long_with_value " == *" $word "* ]] && takes_arg=1 ;;
            -*[dfie]) [[ ${word:1} =~ ^[cv]*[dfie]$ ]] && takes_arg=1 ;;
        esac
    done
    if ((takes_arg)); then
        case $last_option in
            --include-file | --exclude-file) mapfile -t COMPREPLY < <(compgen -f -- "$cur") ;;
            --family) mapfile -t COMPREPLY < <(compgen -W "4 6" -- "$cur") ;;
            --*) ;;
            *f) mapfile -t COMPREPLY < <(compgen -W "hex dec dot" -- "$cur") ;;
        esac
        return 0
    fi
    if [[ -z $cur || $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "-c -d -e -f -h -i -v $long_flags $long_with_value" -- "$cur")
    fi
    return 0
}
complete -F _vozad vozad
