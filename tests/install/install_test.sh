#!/usr/bin/env bash
# install BUILD_DIR | manual PAGE | package SOURCE_DIR
set -euo pipefail
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# What the page, as a reader sees it, must name: every button, hot key and
# file, the exit summary, restoring the backup and where to report.
page_names=(Load Save Next Prev +Mag -Mag "Find Item" "Find Next" "Find Prev" Sell Fix Exit Change Add
  Ok Cancel Save0 F1 "Page Up" "Page Down" Up Down Alt+S Alt+F Alt+U Alt+X Tab Shift+Tab Enter Escape wheel
  SAVETREE.DAT SAVENAME.TXT SAVETREE.TMP SAVETREE.BAK SAVETREE.DAT.relkit-rescue relkit.log "cp -p SAVETREE.BAK SAVETREE.DAT"
  SAVETREE.DAT.relkit-orig "cp -p SAVETREE.DAT.relkit-orig SAVETREE.DAT" "Going back to the first tree"
  "Unsaved edits from an earlier run were kept in" "Keep your edits in SAVETREE.DAT.relkit-rescue? [Y/N]"
  "free memory" "heap check" "items sold" "Reporting bugs")

# groff's warnings (-ww) go to standard error; -z renders without output.
# A gzipped page is checked as it is and as man reads it.
check_page() {
  local warnings page=$1 text name
  case $page in
    *.gz)
      page="$scratch/page.1"
      gzip -dc "$1" >"$page" || fail "$1 is not gzip"
      ;;
  esac
  warnings=$(groff -man -Tutf8 -ww -z "$page" 2>&1) || fail "groff failed on $1"
  [ -z "$warnings" ] || fail "groff warns about $1: $warnings"
  warnings=$(MANWIDTH=80 man -l "$1" 2>&1 >/dev/null) || fail "man -l failed on $1"
  [ -z "$warnings" ] || fail "man -l warns about $1: $warnings"
  # Wide enough that no word is hyphenated across lines.
  text=$(MANWIDTH=1000 man -l "$1" 2>/dev/null)
  for name in "${page_names[@]}"; do
    grep -qF -- "$name" <<<"$text" || fail "the page does not name '$name'"
  done
}

# gzip -9n: no file name and no time stamp in the header (RFC 1952: flags in
# byte 3, the time in bytes 4 to 7), the best compression (byte 8 is 2).
check_gzip_n() {
  local header
  header=$(od -An -tx1 -N9 "$1" | tr -d ' \n')
  [ "${header:0:6}" = 1f8b08 ] || fail "$1 is not gzip: $header"
  [ "${header:6:10}" = 0000000000 ] || fail "$1 keeps a name or a time stamp: $header"
  [ "${header:16:2}" = 02 ] || fail "$1 is not compressed with -9: $header"
}

case "$1" in
  install)
    cmake --install "$2" --prefix "$scratch/usr" >/dev/null
    [ -x "$scratch/usr/bin/relkit" ] || fail "no bin/relkit"
    [ -f "$scratch/usr/share/man/man1/relkit.1.gz" ] || fail "no share/man/man1/relkit.1.gz"
    version=$("$scratch/usr/bin/relkit" --version)
    [ "$version" = "relkit 0.1b" ] || fail "the installed program says '$version'"
    check_page "$scratch/usr/share/man/man1/relkit.1.gz"
    check_gzip_n "$scratch/usr/share/man/man1/relkit.1.gz"
    # Nothing else is installed (what lintian reads goes into the package only).
    files=$(cd "$scratch/usr" && find . -type f | sort | tr '\n' ' ')
    expected="./bin/relkit ./share/bash-completion/completions/relkit ./share/doc/relkit/README.md.gz"
    expected+=" ./share/doc/relkit/changelog.gz"
    expected+=" ./share/doc/relkit/copyright ./share/man/man1/relkit.1.gz "
    [ "$files" = "$expected" ] || fail "installed: $files"
    "$(dirname "$0")/completion_test.sh" "$scratch/usr/share/bash-completion/completions/relkit" >/dev/null ||
      fail "the installed completion does not complete"
    ;;
  manual)
    check_page "$2"
    for section in NAME SYNOPSIS DESCRIPTION "THE FORM" "KEYS AND MOUSE" FILES "EXIT STATUS" ENVIRONMENT BUGS \
      AUTHORS COPYRIGHT; do
      grep -q "^\.SH \"\?$section\"\?$" "$2" || fail "no section $section"
    done
    ;;
  package)
    # The program alone, built by `make package` (a test build would carry
    # the sanitizers' libraries into the dependencies), into scratch folders.
    command -v dpkg-deb >/dev/null && command -v cpack >/dev/null || exit 77
    command -v lintian >/dev/null || fail "no lintian (tools/deps.sh test installs it)"
    source "$(dirname "$0")/fake_bin.sh"
    fake_bin "$scratch/no-shlibdeps" dpkg-shlibdeps
    make_package() { # PATH BUILD_DIR: the status; the output in BUILD_DIR.log
      local status=0
      env -i HOME="$HOME" PATH="$1" make -C "$2" package INSTALL_BUILD="$3" JOBS=4 </dev/null >"$3.log" 2>&1 ||
        status=$?
      echo "$status"
    }
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo "

    # Without dpkg-shlibdeps the package would have no Depends: make package
    # names the package that brings it and builds nothing.
    [ "$(make_package "$scratch/no-shlibdeps" "$2" "$scratch/build")" != 0 ] ||
      fail "make package without dpkg-shlibdeps passed"
    grep -qxF "Missing for make package: dpkg-dev; install them with: ${sudo}apt-get install dpkg-dev" \
      "$scratch/build.log" || fail "make package did not name dpkg-dev: $(cat "$scratch/build.log")"
    [ ! -e "$scratch/build" ] || fail "make package built without dpkg-shlibdeps"
    # With it back, the same command builds the package, and nothing warns.
    [ "$(make_package "$PATH" "$2" "$scratch/build")" = 0 ] || fail "make package: $(tail -n 30 "$scratch/build.log")"
    ! grep -E "[Ww]arning:|CMake Warning" "$scratch/build.log" >&2 || fail "the package's build warned"
    deb=$(ls "$scratch"/build/*.deb)
    # cpack run by hand stops as well, naming the package.
    (cd "$scratch/build" && env PATH="$scratch/no-shlibdeps" cpack -G DEB -B "$scratch/refused" \
      >"$scratch/refused.log" 2>&1) && fail "cpack without dpkg-shlibdeps passed"
    grep -q "apt-get install dpkg-dev" "$scratch/refused.log" || fail "cpack said: $(cat "$scratch/refused.log")"
    ! ls "$scratch"/refused/*.deb >/dev/null 2>&1 || fail "cpack built a package without dpkg-shlibdeps"

    # Reproducible: a second build in another folder gives the same bytes,
    # every time stamp the date of the changelog's latest entry.
    [ "$(make_package "$PATH" "$2" "$scratch/again")" = 0 ] || fail "make package again: $(tail -n 30 "$scratch/again.log")"
    cmp "$deb" "$scratch"/again/*.deb || fail "two builds of the package differ"
    released=$(sed -n 's/^ -- .*  //p' "$2/doc/changelog" | head -n 1)
    stamp=$(date -u -d "$released" '+%Y-%m-%d %H:%M')
    stamps=$(TZ=UTC dpkg-deb -c "$deb" | awk '{print $4, $5}' | sort -u)
    [ "$stamps" = "$stamp" ] || fail "time stamps in the package: $stamps, not the changelog's $stamp"
    [ "${deb##*/}" = "relkit_0.1~b_$(dpkg --print-architecture).deb" ] || fail "file name ${deb##*/}"
    control() { dpkg-deb -f "$deb" "$1"; }
    [ "$(control Package)" = relkit ] || fail "package name $(control Package)"
    [ "$(control Version)" = "0.1~b" ] || fail "version $(control Version)"
    dpkg --compare-versions "$(control Version)" lt 0.1 || fail "0.1~b must sort before 0.1"
    [ "$(control Section)" = utils ] || fail "section $(control Section)"
    maintainer=$(control Maintainer)
    grep -q "Relkit developers" <<<"$maintainer" || fail "maintainer '$maintainer'"
    grep -q "Reporting bugs" <<<"$maintainer" || fail "the maintainer line says not where to report"
    ! grep -q "example" <<<"$maintainer" || fail "a placeholder maintainer: $maintainer"
    description=$(control Description)
    [ "$(head -n 1 <<<"$description")" = "text-mode editor for the items of Daggerfall saved games" ] ||
      fail "synopsis: $description"
    [ "$(wc -l <<<"$description")" -ge 5 ] || fail "no extended description: $description"
    # Every library the binary needs, each with the lowest version it works with.
    depends=$(control Depends)
    for d in libc6 libstdc++6 libgcc-s1 libtinfo6; do
      grep -q "^$d (>= [0-9][^)]*)$" < <(sed 's/, /\n/g' <<<"$depends") ||
        fail "Depends '$depends' lacks a versioned $d"
    done
    ! grep -q "libasan\|libubsan" <<<"$depends" || fail "Depends of a sanitizer build: $depends"
    contents=$(dpkg-deb -c "$deb" | awk '{print $6}' | grep -v '/$' | sort | tr '\n' ' ')
    expected="./usr/bin/relkit ./usr/share/bash-completion/completions/relkit"
    expected+=" ./usr/share/doc/relkit/README.md.gz ./usr/share/doc/relkit/changelog.gz"
    expected+=" ./usr/share/doc/relkit/copyright ./usr/share/lintian/overrides/relkit"
    expected+=" ./usr/share/man/man1/relkit.1.gz "
    [ "$contents" = "$expected" ] || fail "holds: $contents"
    dpkg-deb -x "$deb" "$scratch/root"
    doc="$scratch/root/usr/share/doc/relkit"
    # The copyright file in Debian's machine-readable format, with the MIT text.
    [ "$(head -n 1 "$doc/copyright")" = \
      "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ] || fail "copyright format"
    grep -q "^Copyright: .*The Relkit developers$" "$doc/copyright" || fail "copyright holder"
    grep -q "^License: Expat$" "$doc/copyright" || fail "copyright license"
    grep -q "Permission is hereby granted, free of charge" "$doc/copyright" || fail "no license text"
    for f in "$scratch/root/usr/share/man/man1/relkit.1.gz" "$doc/changelog.gz" "$doc/README.md.gz"; do
      check_gzip_n "$f"
    done
    check_page "$scratch/root/usr/share/man/man1/relkit.1.gz"
    [ "$("$scratch/root/usr/bin/relkit" --version)" = "relkit 0.1b" ] || fail "the packaged program's version"
    # Debian's own checker: no error, no warning.
    lintian --fail-on error,warning "$deb" >"$scratch/lintian.log" 2>&1 ||
      fail "lintian: $(grep -v 'running with root' "$scratch/lintian.log")"
    ;;
  *)
    fail "unknown step $1"
    ;;
esac
