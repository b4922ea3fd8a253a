# Sourced by the install tests: fake_bin DIR NAME... makes DIR a bin folder
# holding every command of this machine but the ones named.
fake_bin() {
  local dir=$1
  shift
  mkdir -p "$dir"
  local f name
  for f in /usr/bin/* /usr/sbin/*; do
    name=${f##*/}
    case " $* " in *" $name "*) continue ;; esac
    [ -e "$dir/$name" ] || ln -s "$f" "$dir/$name"
  done
}
