#!/usr/bin/env bash
# install BUILD_DIR | manual PAGE | package BUILD_DIR
set -euo pipefail
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# groff's warnings (-ww) go to standard error; -z renders without output.
check_page() {
  local warnings
  warnings=$(groff -man -Tutf8 -ww -z "$1" 2>&1) || fail "groff failed on $1"
  [ -z "$warnings" ] || fail "groff warns about $1: $warnings"
  if command -v man >/dev/null; then
    warnings=$(MANWIDTH=80 man -l "$1" 2>&1 >/dev/null) || fail "man -l failed on $1"
    [ -z "$warnings" ] || fail "man -l warns about $1: $warnings"
  fi
}

case "$1" in
  install)
    cmake --install "$2" --prefix "$scratch/usr" >/dev/null
    [ -x "$scratch/usr/bin/relkit" ] || fail "no bin/relkit"
    [ -f "$scratch/usr/share/man/man1/relkit.1" ] || fail "no share/man/man1/relkit.1"
    version=$("$scratch/usr/bin/relkit" --version)
    [ "$version" = "relkit 0.1b" ] || fail "the installed program says '$version'"
    check_page "$scratch/usr/share/man/man1/relkit.1"
    # Nothing else is installed.
    files=$(cd "$scratch/usr" && find . -type f | sort | tr '\n' ' ')
    [ "$files" = "./bin/relkit ./share/man/man1/relkit.1 " ] || fail "installed: $files"
    ;;
  manual)
    check_page "$2"
    for section in NAME SYNOPSIS DESCRIPTION "KEYS AND MOUSE" FILES "EXIT STATUS" ENVIRONMENT; do
      grep -q "^\.SH \"\?$section\"\?$" "$2" || fail "no section $section"
    done
    for file in SAVETREE.DAT SAVENAME.TXT SAVETREE.TMP SAVETREE.BAK relkit.log; do
      grep -q "$file" "$2" || fail "the files do not name $file"
    done
    ;;
  package)
    command -v dpkg-deb >/dev/null && command -v cpack >/dev/null || exit 77
    (cd "$scratch" && cpack --config "$2/CPackConfig.cmake" -B "$scratch/out" >/dev/null)
    deb=$(ls "$scratch"/out/*.deb)
    info=$(dpkg-deb -I "$deb")
    echo "$info" | grep -q '^ Package: relkit$' || fail "package name: $info"
    echo "$info" | grep -q '^ Version: 0.1b$' || fail "version: $info"
    depends=$(echo "$info" | sed -n 's/^ Depends: //p')
    for d in libc6 libstdc++6 libtinfo6; do
      echo "$depends" | grep -qw "$d" || fail "Depends '$depends' lacks $d"
    done
    contents=$(dpkg-deb -c "$deb" | awk '{print $6}' | grep -v '/$' | sort | tr '\n' ' ')
    [ "$contents" = "./usr/bin/relkit ./usr/share/man/man1/relkit.1 " ] || fail "holds: $contents"
    ;;
  *)
    fail "unknown step $1"
    ;;
esac
