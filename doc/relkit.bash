# bash completion for relkit: its options, the commands export, import and
# diff, their options, game folders, slots and files.

_relkit_slots() {
  # SAVE0 ... SAVE5 of the folder given, as they are spelt there, and 0 ... 5.
  local folder=${1:-.} dir
  for dir in "$folder"/[sS][aA][vV][eE][0-5]; do
    [ -d "$dir" ] && printf '%s\n' "${dir##*/}" "${dir: -1}"
  done
}

_relkit() {
  local cur prev words cword
  if declare -F _init_completion >/dev/null; then
    _init_completion || return
  else
    cur=${COMP_WORDS[COMP_CWORD]}
    prev=${COMP_WORDS[COMP_CWORD - 1]}
    words=("${COMP_WORDS[@]}")
    cword=$COMP_CWORD
  fi

  if [ "$cword" -eq 1 ]; then
    if [[ $cur == -* ]]; then
      mapfile -t COMPREPLY < <(compgen -W '-h --help -V --version --' -- "$cur")
    else
      mapfile -t COMPREPLY < <(compgen -W 'export import diff' -- "$cur")
      mapfile -t -O "${#COMPREPLY[@]}" COMPREPLY < <(compgen -d -- "$cur")
    fi
    return
  fi

  local command=${words[1]} options
  case $command in
    export) options='-o --output -h --help' ;;
    import) options='--dry-run --force -h --help' ;;
    diff) options='--json -h --help' ;;
    *) return ;;
  esac
  case $prev in
    -o | --output)
      mapfile -t COMPREPLY < <(compgen -f -- "$cur")
      return
      ;;
  esac
  if [[ $cur == -* ]]; then
    mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
    return
  fi
  # The words so far that are not options: a game folder, a slot, a file.
  local given=() i
  for ((i = 2; i < cword; i++)); do
    case ${words[i]} in
      -o | --output) ((i++)) ;;
      -*) ;;
      *) given+=("${words[i]}") ;;
    esac
  done
  local n=${#given[@]} folder_given=0
  [ "$command" != diff ] && [ "$n" -gt 0 ] && [ -d "${given[0]}" ] &&
    ! [[ ${given[0]} =~ ^[sS][aA][vV][eE][0-5]$ ]] && folder_given=1
  if [ "$command" = import ] && { [ "$n" -eq $((1 + folder_given)) ]; }; then
    mapfile -t COMPREPLY < <(compgen -f -- "$cur")  # the JSON file
  elif [ "$folder_given" = 1 ] && [ "$n" -eq 1 ]; then
    mapfile -t COMPREPLY < <(compgen -W "$(_relkit_slots "${given[0]}")" -- "$cur")
  elif [ "$n" -eq 0 ] || { [ "$command" = diff ] && [ "$n" -eq 1 ]; }; then
    mapfile -t COMPREPLY < <({
      compgen -W "$(_relkit_slots .)" -- "$cur"
      compgen -f -- "$cur"
    } | sort -u)
  fi
}

complete -o filenames -F _relkit relkit
