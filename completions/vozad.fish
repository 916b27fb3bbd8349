# fish completion for vozad

# True while no operand has been given yet.
function __vozad_before_operand
    set -l words (commandline -opc)
    set -e words[1]
    set -l takes_arg 0
    for word in $words
        if test $takes_arg -eq 1
            set takes_arg 0
            continue
        end
        switch $word
            case --
                return 1
            case '--*=*'
            case '--include' '--include-file' '--exclude' '--exclude-file' '--seed' '--shard' '--skip' '--limit' '--family'
                set takes_arg 1
            case '-?*'
                if string match -qr '^-[cv]*[dfie]$' -- $word
                    set takes_arg 1
                end
            case '*'
                return 1
        end
    end
    return 0
end

complete -c vozad -f
complete -c vozad -n __vozad_before_operand -s c -d 'print the smallest CIDR block covering the range'
complete -c vozad -n __vozad_before_operand -s d -x -d 'delimiter byte code, 0 to 255'
complete -c vozad -n __vozad_before_operand -s e -x -d 'exclude addresses matching an octet pattern'
complete -c vozad -n __vozad_before_operand -s f -x -a 'hex dec dot' -d 'address format'
complete -c vozad -n __vozad_before_operand -s h -d 'print the usage and exit'
complete -c vozad -n __vozad_before_operand -s i -x -d 'step between listed addresses'
complete -c vozad -n __vozad_before_operand -s v -d 'print the version and exit'
complete -c vozad -n __vozad_before_operand -l help -d 'print every option and exit'
complete -c vozad -n __vozad_before_operand -l version -d 'print the version and exit'
complete -c vozad -n __vozad_before_operand -l include -x -d 'add targets, comma-separated'
complete -c vozad -n __vozad_before_operand -l include-file -r -F -d 'add the targets of a file'
complete -c vozad -n __vozad_before_operand -l exclude -x -d 'leave targets out, comma-separated'
complete -c vozad -n __vozad_before_operand -l exclude-file -r -F -d 'leave the targets of a file out'
complete -c vozad -n __vozad_before_operand -l exclude-reserved -d 'leave out the special-purpose blocks'
complete -c vozad -n __vozad_before_operand -l count -d 'print how many addresses the list holds'
complete -c vozad -n __vozad_before_operand -l cidrs -d 'print the fewest CIDR blocks that hold the list'
complete -c vozad -n __vozad_before_operand -l ranges -d 'print the runs of consecutive addresses'
complete -c vozad -n __vozad_before_operand -l shuffle -d 'write the list in a pseudo-random order'
complete -c vozad -n __vozad_before_operand -l seed -x -d "the order's seed"
complete -c vozad -n __vozad_before_operand -l shard -x -d 'write share K of N'
complete -c vozad -n __vozad_before_operand -l skip -x -d 'leave out the first N addresses'
complete -c vozad -n __vozad_before_operand -l limit -x -d 'write at most N addresses'
complete -c vozad -n __vozad_before_operand -l family -x -a '4 6' -d 'keep one family of the list'
complete -c vozad -n __vozad_before_operand -l expanded -d 'write IPv6 as eight groups of four digits'
complete -c vozad -n __vozad_before_operand -l reverse -d 'write reverse-DNS names'
