#!/usr/bin/env bash
# tools/deps.sh demo|bench|test|package: checks that what `make demo` (the
# program alone), `make bench` (the program and its benchmarks), `make test`
# (the program, its tests, benchmarks and fuzz target) or `make package` (the
# program and its Debian package) needs is on this machine. Says nothing when
# all is there; else names the missing Debian packages in one line with the command that installs them, and exits
# 1. It installs them itself only when run as root and asked to
# (RELKIT_INSTALL_DEPS=1, or CI set as CI services set it).
#
# It asks the tools themselves (command -v, pkg-config, the compiler), not
# dpkg's database, so a machine without dpkg-query or with the tools built
# by hand is judged by what it can build with.
set -euo pipefail

set_name=${1:-}
case $set_name in
  demo | bench | test | package) ;;
  *)
    echo "usage: tools/deps.sh demo|bench|test|package" >&2
    exit 2
    ;;
esac

missing=()
need_command() { command -v "$1" >/dev/null 2>&1 || missing+=("$2"); }
need_module() { pkg-config --exists "$1" 2>/dev/null || missing+=("$2"); }
# A header-only library, asked of the compiler CMake will use.
need_header() { echo "#include <$1>" | "${CXX:-c++}" -E -x c++ - >/dev/null 2>&1 || missing+=("$2"); }

# libFuzzer's runtime, as the installed clang would link it: every runtime
# file clang names for -fsanitize=fuzzer must be there (whatever its version,
# architecture or folder layout), else the runtime package of clang's major
# version is missing. Without clang, Debian's default clang and its runtime.
need_fuzzer_runtime() {
  if ! command -v clang++ >/dev/null 2>&1; then
    missing+=(clang libclang-rt-dev)
    return
  fi
  local version runtimes file package=libclang-rt-dev
  version=$(clang++ -dumpversion 2>/dev/null || true)
  [ -z "${version%%.*}" ] || package="libclang-rt-${version%%.*}-dev"
  runtimes=$(clang++ -fsanitize=fuzzer -### -x c++ /dev/null -o /dev/null 2>&1 |
    grep -o '"[^"]*libclang_rt\.fuzzer[^"]*"' | tr -d '"' || true)
  if [ -z "$runtimes" ]; then
    missing+=("$package")
    return
  fi
  while IFS= read -r file; do
    [ -f "$file" ] || { missing+=("$package"); return; }
  done <<<"$runtimes"
}

# The program: a C++ compiler, CMake, Ninja, make, pkg-config, ncurses and nlohmann's JSON.
need_command c++ g++
need_command cmake cmake
need_command make make
need_command ninja ninja-build
need_command pkg-config pkg-config
if command -v pkg-config >/dev/null 2>&1; then
  need_module ncursesw libncurses-dev
else
  missing+=(libncurses-dev)
fi
# The JSON of the commands for scripts.
need_header nlohmann/json.hpp nlohmann-json3-dev

# GoogleTest for the tests; Google Benchmark and libvterm (which reads the
# real program's terminal) for the benchmarks, which the tests build too.
[ "$set_name" != test ] || need_module gtest libgtest-dev
if [ "$set_name" = bench ] || [ "$set_name" = test ]; then
  need_module benchmark libbenchmark-dev
  need_module vterm libvterm-dev
fi

if [ "$set_name" = test ]; then
  need_fuzzer_runtime
  need_command groff groff-base
  need_command man man-db
  need_command lintian lintian
  # A real FAT image mounted through FUSE, for the save on FAT.
  need_command mkfs.vfat dosfstools
  need_command fusefat fusefat
fi

# The package's Depends come from dpkg-shlibdeps, which CPack runs on the
# binaries it finds with file(1).
if [ "$set_name" = test ] || [ "$set_name" = package ]; then
  need_command dpkg-deb dpkg
  need_command dpkg-shlibdeps dpkg-dev
  need_command file file
fi

[ ${#missing[@]} -eq 0 ] && exit 0

# One package can stand for several missing things (ncurses without pkg-config).
mapfile -t missing < <(printf '%s\n' "${missing[@]}" | awk '!seen[$0]++')

if [ "$(id -u)" -eq 0 ] && { [ "${RELKIT_INSTALL_DEPS:-}" = 1 ] || [ -n "${CI:-}" ]; }; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "${missing[@]}" </dev/null
  # What the new tools answer (clang's version) is checked once more.
  exec env -u RELKIT_INSTALL_DEPS -u CI bash "$0" "$set_name"
fi

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo "
echo "Missing for make $set_name: ${missing[*]}; install them with: ${sudo}apt-get install ${missing[*]}" >&2
exit 1
