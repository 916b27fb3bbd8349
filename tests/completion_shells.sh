#!/usr/bin/env bash
# The zsh and fish completions load without error, and fish offers the formats after -f.
# Usage: completion_shells.sh COMPLETIONS_DIR "RENDERING WORDS"
set -u
dir=$1
read -r -a words <<<"$2"
sorted_words=$(printf '%s\n' "${words[@]}" | sort | tr '\n' ' ')
failed=0
# Skipped, not passed, when neither shell is here to say.
if ! command -v zsh >/dev/null && ! command -v fish >/dev/null; then
    echo "zsh and fish are missing (Debian: apt-get install zsh fish)"
    exit 77
fi
if command -v zsh >/dev/null; then
    err=$(zsh -f -c "fpath=($dir \$fpath); autoload -Uz compinit; compinit -u; autoload -Uz _vozad" 2>&1)
    if [ -n "$err" ]; then echo "zsh: $err"; failed=1; fi
fi
if command -v fish >/dev/null; then
    out=$(fish -c "source $dir/vozad.fish; complete -C 'vozad -f '" 2>&1)
    formats=$(printf '%s\n' "$out" | cut -f1 | sort | tr '\n' ' ')
    if [ "$formats" != "$sorted_words" ]; then echo "fish offered: $out"; failed=1; fi
    out=$(fish -c "source $dir/vozad.fish; complete -C 'vozad -d '" 2>&1)
    if [ -n "$out" ]; then echo "fish after -d offered: $out"; failed=1; fi
    out=$(fish -c "source $dir/vozad.fish; complete -C 'vozad --include 10.0.0.1 --c'" 2>&1 | cut -f1 | tr '\n' ' ')
    if [ "$out" != "--cidrs --count " ]; then echo "fish offered for --c: $out"; failed=1; fi
    files=$(mktemp -d)
    touch "$files/targets.txt"
    out=$(fish -c "source $dir/vozad.fish; complete -C 'vozad --exclude-file $files/ta'" 2>&1)
    rm -r "$files"
    if [ "$out" != "$files/targets.txt" ]; then echo "fish after --exclude-file offered: $out"; failed=1; fi
fi
exit $failed
