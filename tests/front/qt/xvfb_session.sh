#!/usr/bin/env bash
# One session of the real program on a virtual X display: run inside xvfb-run. Types commands with
# real key events, takes screenshots and the window tree into the output folder, quits, and
# writes the program's exit code.  Arguments: program, examples folder, system folder, output.
set -u
program=$1 examples=$2 system=$3 out=$4
cd "$examples"
unset QT_QPA_PLATFORM   # the display is the virtual one
ZQ7SYS=$system ZQ7FRONT=qt "$program" -c config.zq7,start.cmm >"$out/program.txt" 2>&1 &
pid=$!
wid=$(timeout 20 xdotool search --sync --name '^QUARNEX$' | head -1)
[ -n "$wid" ] || { echo "no frame window" >"$out/error.txt"; kill "$pid"; exit 1; }
sleep 1
# Without a window manager the keyboard follows the pointer: move it onto the command line (the
# edit field stands 5 pixels below the top of the command-line window, above the status bar).
eval "$(xdotool getwindowgeometry --shell "$wid")"
xdotool mousemove --window "$wid" 100 $((HEIGHT - 19 - 65 + 12)) click 1
sleep 0.5
typeline() { xdotool type --delay 15 "$1"; xdotool key Return; sleep 1; }
typeline "AREA"
typeline 'PRINT "hello qt"'
# The settings go to the clipboard, which another X client reads while the program holds it.
typeline "ClipSTOre"
if command -v xclip >/dev/null; then timeout 5 xclip -o -selection clipboard >"$out/clip.txt" 2>&1; fi
xwininfo -root -tree >"$out/tree.txt"
xwd -root -silent -out "$out/area.xwd"
# The history window cascades over the area window.
typeline "HISTory"
xwd -root -silent -out "$out/history.xwd"
typeline "QUIT"
for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$pid" 2>/dev/null; then kill "$pid"; echo timeout >"$out/rc.txt"; exit 1; fi
wait "$pid"
echo $? >"$out/rc.txt"
