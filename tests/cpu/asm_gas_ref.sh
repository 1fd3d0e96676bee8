#!/bin/sh
# Assembles one class's corpus with the reference assembler into a flat binary at address 0.
# Lines the reference rejects are blanked and their slot addresses (hex) written to OUT.rejected,
# so that the test can tell them apart; the slots of lines it warns about go to OUT.warned.
# usage: asm_gas_ref.sh AS LD OBJCOPY SOURCE.s EMULATION OUT.bin
set -e
as=$1 ld=$2 objcopy=$3 src=$4 emul=$5 out=$6
work=$out.work
cp "$src" "$work.s"
: > "$out.rejected"
for attempt in 1 2 3; do
    if "$as" -o "$work.o" "$work.s" 2> "$work.err"; then break; fi
    # "file.s:N: Error: ..." -> blank line N and note the corpus line it held
    bad=$(sed -n 's/^[^:]*:\([0-9]*\): Error.*/\1/p' "$work.err" | sort -un)
    [ -n "$bad" ] || { cat "$work.err" >&2; exit 1; }
    for n in $bad; do
        sed -n "$((n - 1))p" "$work.s" | sed -n 's/.*\.org 0x\([0-9a-f]*\).*/\1/p' >> "$out.rejected"
        sed -i "${n}s/.*//" "$work.s"
    done
done
sed -n 's/^[^:]*:\([0-9]*\): Warning.*/\1/p' "$work.err" | sort -un | while read -r n; do
    sed -n "$((n - 1))p" "$work.s" | sed -n 's/.*\.org 0x\([0-9a-f]*\).*/\1/p'
done > "$out.warned"
echo 'SECTIONS { .text 0 : { *(.text) } }' > "$work.ld"
"$ld" ${emul:+-m $emul} -T "$work.ld" -o "$work.x" "$work.o" 2>/dev/null
"$objcopy" -O binary -j .text "$work.x" "$out"
rm -f "$work.s" "$work.o" "$work.err" "$work.ld" "$work.x"
