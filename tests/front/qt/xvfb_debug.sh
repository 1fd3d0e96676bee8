#!/usr/bin/env bash
# A debugging session on the demo program under a virtual X display: the register window (with
# SpotLight), the list and the dump window, one Step typed on the command line, and screenshots
# before and after it.  Run inside xvfb-run.  Arguments: program, examples folder, system folder
# (where the build puts demo.coff), the SCREEN= lines of the attribute table, output folder.
set -u
program=$1 examples=$2 system=$3 attrs=$4 out=$5
# The demo configuration with the attribute-table lines added to its SCREEN= section.
awk -v attrs="$attrs" '{ print } /^SCREEN=$/ { while ((getline line < attrs) > 0) print line }' \
  "$examples/config.zq7" >"$out/config.zq7"
cat >"$out/start.cmm" <<CMM
B::
SYStem.CPU H8S2377
SYStem.Up
Data.LOAD $system/demo.coff
Register.Set PC _start
WinPOS 0. 0. 40. 13.
Register /SpotLight
WinPOS 42. 0. 70. 20.
Data.List
WinPOS 0. 15. 40. 8.
Data.dump values
ENDDO
CMM
cd "$out"
unset QT_QPA_PLATFORM
ZQ7SYS=$system ZQ7FRONT=qt "$program" -c config.zq7,start.cmm >"$out/program.txt" 2>&1 &
pid=$!
wid=$(timeout 20 xdotool search --sync --name '^QUARNEX$' | head -1)
[ -n "$wid" ] || { echo "no frame window" >"$out/error.txt"; kill "$pid"; exit 1; }
sleep 2
eval "$(xdotool getwindowgeometry --shell "$wid")"
xdotool mousemove --window "$wid" 100 $((HEIGHT - 19 - 65 + 12)) click 1
sleep 0.5
xwd -root -silent -out "$out/before.xwd"
xdotool type --delay 15 "Step"
xdotool key Return
sleep 1.5
xwd -root -silent -out "$out/after.xwd"
xdotool type --delay 15 "QUIT"
xdotool key Return
for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$pid" 2>/dev/null; then kill "$pid"; echo timeout >"$out/rc.txt"; exit 1; fi
wait "$pid"
echo $? >"$out/rc.txt"
