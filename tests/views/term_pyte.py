#!/usr/bin/env python3
# The reference screen for the terminal tests: feeds the bytes (hex, one argument) to an 80x24
# pyte screen and prints the cursor ("x y") and then every line with its trailing blanks removed.
import sys

import pyte

screen = pyte.Screen(80, 24)
stream = pyte.ByteStream(screen)
stream.feed(bytes.fromhex(sys.argv[1]))
print(screen.cursor.x, screen.cursor.y)
for line in screen.display:
    print(line.rstrip())
