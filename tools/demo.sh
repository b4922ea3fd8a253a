#!/usr/bin/env bash
# Makes a demo game folder (once) and starts the editor in it.
set -euo pipefail
build=${1:-build}
root=$(cd "$(dirname "$0")/.." && pwd)
demo="$root/demo"
if [ -x "$root/$build/tools/makedemo" ] && [ ! -d "$demo/save0" ]; then
  "$root/$build/tools/makedemo" "$demo"
fi
mkdir -p "$demo"
status=0
"$root/$build/relkit" "$demo" || status=$?
# 1 is the editor's normal exit status; make should not call it an error.
[ "$status" -eq 1 ] && exit 0
exit "$status"
