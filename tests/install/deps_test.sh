#!/usr/bin/env bash
# probe SOURCE_DIR | demo SOURCE_DIR | tarball SOURCE_DIR
# probe: tools/deps.sh on a machine made to lack things (a PATH without some
#   commands, pkg-config pointed at a folder of chosen modules, a clang of
#   another version and architecture): what each of its four sets names, in
#   one line, and that it installs nothing unasked.
# demo: `make demo` on a copy of the sources where only the program's needs
#   are met builds the program and the demo generator alone and starts it.
# tarball: `make test` on a copy of the sources as a source tarball holds
#   them (no .git), on a machine without git: it passes and nothing warns.
set -euo pipefail
source_dir=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

source "$(dirname "$0")/fake_bin.sh"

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

# The sources as a source tarball holds them, into the folder $1: the files
# git lists where git and a work tree are there, else every file but git's,
# the demo folder and the build folders (those holding a CMakeCache.txt).
copy_sources() {
  local to=$1 entry
  mkdir -p "$to"
  if command -v git >/dev/null 2>&1 && git -C "$source_dir" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    (cd "$source_dir" && git ls-files -z -co --exclude-standard | xargs -0 -I{} cp --parents -r {} "$to/")
    return
  fi
  for entry in "$source_dir"/* "$source_dir"/.[!.]*; do
    [ -e "$entry" ] || continue
    case ${entry##*/} in .git | demo) continue ;; esac
    [ -f "$entry/CMakeCache.txt" ] || cp -a "$entry" "$to/" || return 1
  done
}

# What the test set asks beyond the program's needs.
test_commands="clang clang++ groff man dpkg-deb dpkg-shlibdeps file lintian mkfs.vfat fusefat apt-get"
test_packages="libgtest-dev libbenchmark-dev libvterm-dev clang libclang-rt-dev groff-base man-db lintian"
test_packages+=" dosfstools fusefat dpkg dpkg-dev file"

# A clang++ of another version and architecture in the folder $1: it says
# version 17.0.1 and that libFuzzer's runtime is $2 (empty: it names none).
fake_clang() {
  mkdir -p "$1"
  {
    echo '#!/bin/sh'
    echo 'case "$*" in'
    echo '  *-dumpversion*) echo 17.0.1 ;;'
    [ -z "$2" ] || echo "  *-###*) echo ' \"/usr/bin/ld\" \"-o\" \"/dev/null\" \"$2\" \"-lstdc++\"' >&2 ;;"
    echo 'esac'
  } >"$1/clang++"
  chmod +x "$1/clang++"
}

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
    fake_bin "$scratch/no-make" make
    fake_bin "$scratch/no-shlibdeps" dpkg-shlibdeps
    mkdir -p "$scratch/no-modules"
    real_path="/usr/bin:/usr/sbin"
    runtime="$scratch/llvm-17/lib/clang/17/lib/aarch64-unknown-linux-gnu/libclang_rt.fuzzer.a"
    fake_clang "$scratch/clang-17" "$runtime"
    fake_clang "$scratch/clang-17-silent" ""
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
TheTestsNameOnlyWhatIsMissing|test|$scratch/no-test-tools|$scratch/all-modules|1|clang libclang-rt-dev groff-base man-db lintian dosfstools fusefat dpkg dpkg-dev file
TheBenchmarksNeedNoTestTool|bench|$scratch/no-test-tools|$scratch/bench-modules|0|
TheBenchmarksNameTheirLibraries|bench|$scratch/no-test-tools|$scratch/program-modules|1|libbenchmark-dev libvterm-dev
TheBenchmarksNameNcursesToo|bench|$scratch/no-test-tools|$scratch/no-modules|1|libncurses-dev libbenchmark-dev libvterm-dev
TheDemoNamesMissingMake|demo|$scratch/no-make|$scratch/all-modules|1|make
ThePackageNamesDpkgDevForTheDependencies|package|$scratch/no-shlibdeps|$scratch/program-modules|1|dpkg-dev
ThePackageNeedsNoTestPackage|package|$scratch/no-test-tools|$scratch/program-modules|1|dpkg dpkg-dev file
ThePackageOnAMachineWithItsTools|package|$real_path|$scratch/program-modules|0|
AnotherClangLacksTheRuntimeItNames|test|$scratch/clang-17:$real_path|$scratch/all-modules|1|libclang-rt-17-dev
AnotherClangThatNamesNoRuntime|test|$scratch/clang-17-silent:$real_path|$scratch/all-modules|1|libclang-rt-17-dev
EOF

    # The runtime that clang names put in place: the same probe passes.
    mkdir -p "${runtime%/*}"
    : >"$runtime"
    [ "$(run_deps test "$scratch/clang-17:$real_path" "$scratch/all-modules")" = 0 ] ||
      fail "the runtime in place, still: $(cat "$scratch/err")"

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
    copy_sources "$scratch/src" || fail "could not copy the sources"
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
  tarball)
    # The copy's own make test runs this step too: there it stops.
    [ -z "${RELKIT_IN_SOURCE_COPY:-}" ] || { echo "skipped: already a copy of the sources"; exit 77; }
    copy_sources "$scratch/src" || fail "could not copy the sources"
    [ ! -e "$scratch/src/.git" ] || fail "the copy holds git's folder"
    fake_bin "$scratch/bin" git
    status=0
    env -i HOME="$HOME" PATH="$scratch/bin" RELKIT_IN_SOURCE_COPY=1 \
      make -C "$scratch/src" test JOBS=4 </dev/null >"$scratch/make.log" 2>&1 || status=$?
    [ "$status" -eq 0 ] || fail "make test without git failed (status $status): $(tail -n 20 "$scratch/make.log")
$(grep -A 30 -e '\*\*\*Failed' -e '\*\*\*Timeout' -e 'error:' "$scratch/make.log" | head -n 200)"
    grep -q "100% tests passed" "$scratch/make.log" || fail "no test ran: $(tail -n 20 "$scratch/make.log")"
    ! grep -E "[Ww]arning:|CMake Warning" "$scratch/make.log" >&2 || fail "the build warned"
    ;;
  *)
    fail "unknown step $1"
    ;;
esac
