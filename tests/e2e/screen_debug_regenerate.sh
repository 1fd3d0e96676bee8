#!/bin/sh
# Writes the expected screen of the debugger-window test again, after a change of the demo
# program, its tools or the windows: runs the job on the built demo and keeps the screen text.
# usage: screen_debug_regenerate.sh BUILD_DIR
set -e
build=$(cd "${1:-build}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$build/demo.coff" "$build/demo.c" "$here/screen_debug_job.cmm" "$work/"
printf 'SCREEN=\nTEXT=screen.txt\n\nKEY=\n\nRXN=SIM\n\n' > "$work/screen.zq7"
(cd "$work" && echo 'DO screen_debug_job.cmm' | ZQ7FRONT=headless "$build/zq7" -c screen.zq7 > /dev/null)
cp "$work/screen.txt" "$here/screen_debug.expected"
