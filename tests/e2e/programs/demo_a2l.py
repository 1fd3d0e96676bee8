#!/usr/bin/env python3
"""Writes an ASAP2 description of the demo program's variables at the addresses its symbol table
(the cross tools' nm listing) gives: usage: demo_a2l.py demo.nm demo.a2l"""
import sys


def main():
    nm_file, out_file = sys.argv[1], sys.argv[2]
    sym = {}
    with open(nm_file) as f:
        for line in f:
            parts = line.split()
            if len(parts) == 3:
                sym[parts[2]] = int(parts[0], 16)
    values, total = sym["_values"], sym["_total"]
    text = f"""ASAP2_VERSION 1 31
/* The demo's eight ints (16 bits on the H8S) and their sum. */
/begin PROJECT demo "the demo program"
  /begin MODULE main ""
    /begin COMPU_METHOD millivolts "raw to mV" RAT_FUNC "%8.3" "mV"
      COEFFS 0 2 0 0 0 1
    /end COMPU_METHOD
    /begin COMPU_METHOD offset_tab "by table" TAB_INTP "%6.1" "degC"
      COMPU_TAB_REF ramp
    /end COMPU_METHOD
    /begin COMPU_TAB ramp "" TAB_INTP 2 0 -40 100 60 /end COMPU_TAB
    /begin COMPU_METHOD modes "names" TAB_VERB "%4" "" /end COMPU_METHOD
    /begin MEASUREMENT values "the array" SWORD millivolts 1 0 -32768 32767
      ARRAY_SIZE 8
      ECU_ADDRESS 0x{values:X}
    /end MEASUREMENT
    /begin MEASUREMENT total "the sum" SWORD offset_tab 1 0 -32768 32767
      ECU_ADDRESS 0x{total:X}
    /end MEASUREMENT
    /begin MEASUREMENT mode "a verbal view" UBYTE modes 1 0 0 255
      ECU_ADDRESS 0x{total:X}
    /end MEASUREMENT
    /begin MEASUREMENT lost "no conversion" SWORD nothing 1 0 0 1
      ECU_ADDRESS 0x{values:X}
    /end MEASUREMENT
  /end MODULE
/end PROJECT
"""
    with open(out_file, "w") as f:
        f.write(text)


if __name__ == "__main__":
    main()
