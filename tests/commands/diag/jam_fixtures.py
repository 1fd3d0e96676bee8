#!/usr/bin/env python3
"""Writes the Jam fixtures of the LOADJAM and LOADJBC tests into the given directory.

chain.jam   a STAPL program: checks the IDCODE of the chain model, programs a word and verifies it,
            exports the IDCODE and the word; ends with the CRC-16 of the text before its CRC
chain.jbc   the same program in the player's compiled form
legacy.jam  a Jam 1.x program (no actions) that ends with exit code 3
bypass.jam  shifts 300 bits through the BYPASS register and exports what came out
waits.jam   one WAIT of 20,000 microseconds and one of 20,001
pauses.jam  walks the stable states and scans with IRSTOP and DRSTOP end states in the pauses:
            programs a word whose update waits in DRPAUSE, verifies it, exports it
pauses.jbc  the same program in the player's compiled form
"""
import sys
from pathlib import Path

MAGIC = b"ZQ7JBC1\n"


def crc16(data):
    crc = 0xFFFF
    for byte in data:
        crc ^= byte << 8
        for _ in range(8):
            crc = ((crc << 1) ^ 0x1021) if crc & 0x8000 else crc << 1
            crc &= 0xFFFF
    return crc


CHAIN = [
    'NOTE "CREATOR" "zq7 fixture script"',
    "ACTION PROGRAM = CHECK_ID, PROGRAM_WORD, VERIFY_WORD, SHOW",
    "ACTION VERIFY = CHECK_ID, VERIFY_WORD, SHOW OPTIONAL",
    "INTEGER DO_PROGRAM = 0",
    "INTEGER DO_VERIFY = 0",
    "DATA WORDS",
    "BOOLEAN image[32] = $C0FFEE42",
    "ENDDATA",
    "PROCEDURE CHECK_ID",
    "BOOLEAN id[32]",
    "STATE RESET IDLE",
    "IRSCAN 4, $6",
    "DRSCAN 32, $00000000, CAPTURE id",
    "IF id[31..0] != $1234A0DD THEN EXIT 2",
    'EXPORT "IDCODE", id[31..0]',
    "ENDPROC",
    "PROCEDURE PROGRAM_WORD USES WORDS",
    "IF DO_PROGRAM == 0 THEN GOTO NOPROGRAM",
    "IRSCAN 4, $2",
    "DRSCAN 32, image[31..0]",
    "WAIT 100 USEC",
    "NOPROGRAM: ENDPROC",
    "PROCEDURE VERIFY_WORD USES WORDS",
    "BOOLEAN same",
    "INTEGER i",
    "IF DO_VERIFY == 0 THEN GOTO NOVERIFY",
    "IRSCAN 4, $3",
    "DRSCAN 32, $00000000, COMPARE image[31..0], $FFFFFFFF, same",
    "IF !same THEN EXIT 11",
    "LET i = 0",
    "AGAIN: LET i = i + 1",
    "IF i < 3 THEN GOTO AGAIN",
    'EXPORT "WORD", image[31..0] + i - 3',
    "NOVERIFY: ENDPROC",
    "PROCEDURE SHOW",
    "INTEGER k",
    "INTEGER total = 0",
    "FOR k = 1 TO 4",
    "LET total = total + k",
    "NEXT k",
    'PRINT "DO_PROGRAM=", DO_PROGRAM, " DO_VERIFY=", DO_VERIFY, " total=", total',
    "ENDPROC",
]

LEGACY = [
    "INTEGER revision = 7",
    "IF revision > 5 THEN GOTO OLD",
    "EXIT 0",
    "OLD: EXIT 3",
]

BYPASS = [
    "ACTION RUN = SHIFT",
    "PROCEDURE SHIFT",
    "BOOLEAN out[300]",
    "STATE RESET IDLE",
    "IRSCAN 4, $F",
    "DRSCAN 300, $1, CAPTURE out",
    'EXPORT "SECOND", out[1]',
    'EXPORT "FIRST", out[0]',
    "ENDPROC",
]

WAITS = [
    "ACTION RUN = PAUSE",
    "PROCEDURE PAUSE",
    "WAIT 20000 USEC",
    "WAIT 20001 USEC",
    "ENDPROC",
]

PAUSES = [
    "ACTION RUN = WALK",
    "PROCEDURE WALK",
    "BOOLEAN word[32]",
    "STATE RESET IDLE",
    "STATE DRPAUSE",
    "STATE IRPAUSE",
    "STATE IDLE",
    "IRSTOP IRPAUSE",
    "DRSTOP DRPAUSE",
    "IRSCAN 4, $2",
    "DRSCAN 32, $5EED1234",
    "STATE IDLE",
    "IRSTOP IDLE",
    "IRSCAN 4, $3",
    "DRSCAN 32, $00000000, CAPTURE word",
    "STATE RESET",
    "STATE IRPAUSE",
    "STATE DRPAUSE",
    'EXPORT "WORD", word[31..0]',
    "ENDPROC",
]


def source(statements, with_crc=True):
    text = "' written by jam_fixtures.py\n" + "".join(s + ";\n" for s in statements)
    data = text.encode()
    if with_crc:
        data += ("CRC %04X;\n" % crc16(data)).encode()
    return data


def compiled(statements):
    body = b"".join(s.encode() + b"\0" for s in statements)
    crc = crc16(body)
    return MAGIC + bytes([crc >> 8, crc & 0xFF]) + body


def main():
    out = Path(sys.argv[1])
    out.mkdir(parents=True, exist_ok=True)
    (out / "chain.jam").write_bytes(source(CHAIN))
    (out / "chain.jbc").write_bytes(compiled(CHAIN))
    (out / "legacy.jam").write_bytes(source(LEGACY, with_crc=False))
    (out / "bypass.jam").write_bytes(source(BYPASS))
    (out / "waits.jam").write_bytes(source(WAITS))
    (out / "pauses.jam").write_bytes(source(PAUSES))
    (out / "pauses.jbc").write_bytes(compiled(PAUSES))


if __name__ == "__main__":
    main()
