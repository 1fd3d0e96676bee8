#!/bin/sh
# Writes the expected digests of the trace-view test again, after a change of the program, its
# tools or what the views show: runs the job on each class's build of the program and keeps the
# SHA-256 of every file it wrote, as the test computes them.
# usage: trace_views_regenerate.sh BUILD_DIR
set -e
build=$(cd "${1:-build}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
out="$here/trace_views.expected"
: > "$work/all"
for row in h8300:H8300 h8300h:H83048 h8300s:H8S2377; do
    cls=${row%%:*}
    mkdir "$work/$cls"
    cp "$build/e2eprog/tracerun-$cls.coff" "$work/$cls/tracerun.coff"
    cp "$here/trace_views_job.cmm" "$work/$cls/"
    printf 'SCREEN=\n\nKEY=\n\nRXN=SIM\n\n' > "$work/$cls/c.zq7"
    printf 'SYStem.CPU %s\nSYStem.Up\nData.LOAD.COFF tracerun.coff\nDO trace_views_job.cmm\n' "${row#*:}" \
        | (cd "$work/$cls" && ZQ7FRONT=headless ZQ7SYS="$build" "$build/zq7" -c c.zq7 > /dev/null)
    (cd "$work/$cls" && echo "$cls" && sha256sum -- *.lst *.ad run.ax) >> "$work/all"
done
cp "$work/all" "$out"
