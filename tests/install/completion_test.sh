#!/usr/bin/env bash
# completion_test.sh SCRIPT: bash completion of relkit (through its own
# reading of the line, as without bash-completion's helpers): the words a
# table of partial command lines completes to.
set -euo pipefail
script=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

mkdir -p "$scratch/game/SAVE0" "$scratch/game/save3" "$scratch/here/SAVE1"
touch "$scratch/here/edit.json"

# complete FOLDER LINE: what the line completes to, sorted, in one line.
complete_line() {
  (
    cd "$1"
    # shellcheck disable=SC1090
    source "$script"
    read -r -a COMP_WORDS <<<"$2"
    [[ $2 == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _relkit
    [ ${#COMPREPLY[@]} -eq 0 ] || printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' '
  )
}

# name | folder | line | completions
while IFS='|' read -r name folder line expected; do
  [ -n "$name" ] || continue
  got=$(complete_line "$scratch/$folder" "$line")
  [ "$got" = "$expected" ] || fail "$name: '$line' gave '$got', not '$expected'"
done <<'TABLE'
TheCommands|here|relkit e|export 
EveryCommandAndTheFolders|here|relkit |SAVE1 diff export import 
TheOptions|here|relkit -|-- --help --version -V -h 
ExportsOptions|here|relkit export -|--help --output -h -o 
ImportsOptions|here|relkit import 0 edit.json --|--dry-run --force --help 
DiffsOption|here|relkit diff --j|--json 
SlotsOfTheCurrentFolder|here|relkit export |1 SAVE1 edit.json 
SlotsOfTheNamedFolder|here|relkit export ../game |0 3 SAVE0 save3 
AFileAfterTheOutputOption|here|relkit export 0 -o ed|edit.json 
NothingForTheEditorsFolder|here|relkit SAVE1 |
TheJsonFileOfAnImport|here|relkit import 1 e|edit.json 
TheJsonFileAfterAFolderAndSlot|here|relkit import ../game 3 |SAVE1 edit.json 
NothingAfterAnExportsSlot|here|relkit export 1 |
TheSecondTreeOfADiff|here|relkit diff 1 |1 SAVE1 edit.json 
NothingAfterTwoTrees|here|relkit diff 1 SAVE1 |
TABLE
echo ok
