#!/bin/sh
# Assembles the on-chip flash routine and writes its image as the C++ array the FZTAT operations
# load (fztat_image.inc beside this script). Run it after a change of fztat.s and commit both.
set -e
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
h8300-hms-as -o "$work/fztat.o" "$here/fztat.s"
h8300-hms-ld -mh8300s -Ttext 0x100 -e _start -o "$work/fztat.coff" "$work/fztat.o"
h8300-hms-objcopy -O binary "$work/fztat.coff" "$work/fztat.bin"
{
    echo "// Made by make_image.sh from fztat.s: the on-chip flash routine, byte for byte."
    od -An -v -tx1 "$work/fztat.bin" | sed -e 's/^ *//' -e 's/ *$//' -e 's/ \{1,\}/, 0x/g' -e 's/^/    0x/' -e 's/$/,/'
} > "$here/fztat_image.inc"
