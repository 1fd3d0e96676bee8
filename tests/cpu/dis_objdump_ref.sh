#!/bin/sh
# Disassembles the sweep records with the reference disassembler and writes one line per record:
# "index length text" (text: mnemonic, a tab, operands; ".word" for undefined bytes).
# usage: dis_objdump_ref.sh OBJDUMP MACHINE CASES.bin OUT.txt
set -e
objdump=$1 machine=$2 cases=$3 out=$4
"$objdump" -D -b binary -m "$machine" "$cases" | awk -F'\t' '
function hex(s,   i, v, c) {
    v = 0
    for (i = 1; i <= length(s); i++) {
        c = index("0123456789abcdef", substr(s, i, 1)) - 1
        v = v * 16 + c
    }
    return v
}
function flush() { if (cur >= 0) printf "%d %d %s\n", cur, len, text; cur = -1 }
BEGIN { cur = -1; inrec = 0 }
/^ *[0-9a-f]+:\t/ {
    a = $1; sub(/^ */, "", a); sub(/:$/, "", a)
    addr = hex(a)
    b = $2; gsub(/ +$/, "", b); n = split(b, parts, " ")
    if (NF < 3) { if (inrec) len += n; next }
    inrec = 0
    if (addr % 20 == 0) {
        flush()
        cur = addr / 20; len = n; inrec = 1
        text = $3
        for (i = 4; i <= NF; i++) text = text "\t" $i
        sub(/\t+$/, "", text)
    }
}
END { flush() }' > "$out.tmp"
mv "$out.tmp" "$out"
