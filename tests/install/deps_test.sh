#!/usr/bin/env bash
# probe SOURCE_DIR | demo SOURCE_DIR
# probe: tools/deps.sh on a machine made to lack things (a PATH without some
#   commands, pkg-config pointed at a folder of chosen modules): what each of
#   its three sets names, in one line, and that it installs nothing unasked.
# demo: `make demo` on a copy of the sources where only the program's needs
#   are met builds the program and the demo generator alone and starts it.
set -euo pipefail
source_dir=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# A bin folder holding every command of this machine but the ones named.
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

# A pkg-config folder holding only the modules named, as this machine has them.
fake_modules() {
  local dir=$1
  shift
  mkdir -p "$dir"
  local m
  for m in "$@"; do
    cp "$(pkg-config --variable=pcfiledir "$m")/$m.pc" "$dir/"
  done
}

# What the test set asks beyond the program's needs.
test_commands="clang clang++ groff man dpkg-deb dpkg-shlibdeps lintian mkfs.vfat fusefat apt-get"
test_packages="libgtest-dev libbenchmark-dev libvterm-dev clang groff-base man-db dpkg dpkg-dev lintian dosfstools fusefat"

# deps SET PATH [PKG_CONFIG_LIBDIR]: the status; standard output and error
# in files. Without a pkg-config folder, pkg-config's own.
run_deps() {
  local status=0 modules=()
  [ -z "${3:-}" ] || modules=(PKG_CONFIG_LIBDIR="$3")
  env -i HOME="$HOME" PATH="$2" "${modules[@]}" \
    bash "$source_dir/tools/deps.sh" "$1" >"$scratch/out" 2>"$scratch/err" || status=$?
  echo "$status"
}

case "$1" in
  probe)
    fake_bin "$scratch/no-test-tools" $test_commands
    fake_bin "$scratch/no-pkg-config" $test_commands pkg-config
    fake_modules "$scratch/program-modules" ncursesw
    fake_modules "$scratch/all-modules" ncursesw gtest benchmark vterm
    fake_modules "$scratch/bench-modules" ncursesw benchmark vterm
    mkdir -p "$scratch/no-modules"
    real_path="/usr/bin:/usr/sbin"
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo "

    # name | set | PATH | pkg-config folder | status | what it names
    while IFS='|' read -r name set path modules status names; do
      [ -n "$name" ] || continue
      got=$(run_deps "$set" "$path" "$modules")
      out=$(cat "$scratch/out")
      err=$(cat "$scratch/err")
      [ "$got" = "$status" ] || fail "$name: status $got, not $status ($err)"
      [ -z "$out" ] || fail "$name: printed '$out' on standard output"
      if [ -z "$names" ]; then
        [ -z "$err" ] || fail "$name: said '$err' on a machine that has everything"
        continue
      fi
      [ "$(printf '%s\n' "$err" | wc -l)" -eq 1 ] || fail "$name: more than one line: $err"
      expected="Missing for make $set: $names; install them with: ${sudo}apt-get install $names"
      [ "$err" = "$expected" ] || fail "$name: said '$err', not '$expected'"
    done <<EOF
TheDemoNeedsNoTestPackage|demo|$scratch/no-test-tools|$scratch/program-modules|0|
TheTestsNameEveryMissingPackage|test|$scratch/no-test-tools|$scratch/program-modules|1|$test_packages
TheDemoNamesMissingNcurses|demo|$scratch/no-test-tools|$scratch/no-modules|1|libncurses-dev
WithoutPkgConfigNcursesCannotBeFound|demo|$scratch/no-pkg-config|$scratch/all-modules|1|pkg-config libncurses-dev
TheTestsNameOnlyWhatIsMissing|test|$scratch/no-test-tools|$scratch/all-modules|1|clang groff-base man-db dpkg dpkg-dev lintian dosfstools fusefat
TheBenchmarksNeedNoTestTool|bench|$scratch/no-test-tools|$scratch/bench-modules|0|
TheBenchmarksNameTheirLibraries|bench|$scratch/no-test-tools|$scratch/program-modules|1|libbenchmark-dev libvterm-dev
TheBenchmarksNameNcursesToo|bench|$scratch/no-test-tools|$scratch/no-modules|1|libncurses-dev libbenchmark-dev libvterm-dev
EOF

    # A missing module put in place: the same probe, run again, passes.
    [ "$(run_deps demo "$scratch/no-test-tools" "$scratch/no-modules")" = 1 ] || fail "ncurses not missed"
    fake_modules "$scratch/no-modules" ncursesw
    [ "$(run_deps demo "$scratch/no-test-tools" "$scratch/no-modules")" = 0 ] ||
      fail "ncurses in place, still: $(cat "$scratch/err")"

    # A compiler that finds no JSON header: the demo names its package; the
    # header found again, the same probe passes.
    printf '#!/bin/sh\nexec /usr/bin/c++ -nostdinc -nostdinc++ "$@"\n' >"$scratch/blind-c++"
    chmod +x "$scratch/blind-c++"
    status=0
    env -i HOME="$HOME" PATH="$scratch/no-test-tools" PKG_CONFIG_LIBDIR="$scratch/program-modules" \
      CXX="$scratch/blind-c++" bash "$source_dir/tools/deps.sh" demo >"$scratch/out" 2>"$scratch/err" || status=$?
    [ "$status" = 1 ] && grep -q "^Missing for make demo: nlohmann-json3-dev;" "$scratch/err" ||
      fail "a missing JSON header was not named: $(cat "$scratch/err")"
    env -i HOME="$HOME" PATH="$scratch/no-test-tools" PKG_CONFIG_LIBDIR="$scratch/program-modules" \
      CXX=c++ bash "$source_dir/tools/deps.sh" demo >"$scratch/out" 2>"$scratch/err" ||
      fail "the JSON header in place, still: $(cat "$scratch/err")"

    # Told to install, but without apt-get at hand: as root it tries (and
    # fails), as anyone else it only names. Not told: it never tries.
    status=0
    env -i HOME="$HOME" PATH="$scratch/no-test-tools" PKG_CONFIG_LIBDIR="$scratch/program-modules" \
      RELKIT_INSTALL_DEPS=1 bash "$source_dir/tools/deps.sh" test >"$scratch/out" 2>"$scratch/err" || status=$?
    if [ "$(id -u)" -eq 0 ]; then
      grep -q "^Installing: libgtest-dev" "$scratch/out" || fail "told to install as root, it did not try"
    else
      grep -q "^Missing for make test" "$scratch/err" || fail "a user was not told what is missing"
    fi
    [ "$status" -ne 0 ] || fail "an install without apt-get passed"

    # This machine, as the test build found it, has everything.
    [ "$(run_deps test "$real_path")" = 0 ] || fail "this machine lacks: $(cat "$scratch/err")"
    ;;
  demo)
    # The sources as they are, not the build folders.
    mkdir "$scratch/src"
    (cd "$source_dir" && git ls-files -z -co --exclude-standard | xargs -0 -I{} cp --parents -r {} "$scratch/src/") ||
      fail "could not copy the sources"
    fake_bin "$scratch/bin" $test_commands
    fake_modules "$scratch/modules" ncursesw
    status=0
    env -i HOME="$HOME" PATH="$scratch/bin" PKG_CONFIG_LIBDIR="$scratch/modules" TERM=dumb \
      make -C "$scratch/src" demo JOBS=4 </dev/null >"$scratch/make.log" 2>&1 || status=$?
    # Without a terminal the program says so and stops: it was started.
    grep -q "^relkit: cannot start: standard input and output must be a terminal\.$" "$scratch/make.log" ||
      fail "the program was not started (status $status): $(tail -n 20 "$scratch/make.log")"
    for k in 0 1 2 3 4 5; do
      [ -f "$scratch/src/demo/save$k/SAVETREE.DAT" ] || fail "no demo tree in save$k"
    done
    built=$(cd "$scratch/src/build" && find . -type f -perm -u+x ! -name '*.so' ! -path './CMakeFiles/*' | sort |
      tr '\n' ' ')
    [ "$built" = "./relkit ./tools/makedemo " ] || fail "make demo built: $built"
    ;;
  *)
    fail "unknown step $1"
    ;;
esac
