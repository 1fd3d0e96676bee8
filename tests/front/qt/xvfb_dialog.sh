#!/usr/bin/env bash
# A form opened by the start script under a virtual X display: a value typed into its edit field
# is read back by the command line through DIALOG.STRING.  Run inside xvfb-run.  Arguments:
# program, examples folder, system folder, the form, output folder.
set -u
program=$1 examples=$2 system=$3 form=$4 out=$5
cp "$form" "$out/name.dlg"
printf 'B::\nAREA\nDIALOG name.dlg\nENDDO\n' >"$out/start.cmm"
cd "$out"
unset QT_QPA_PLATFORM
ZQ7SYS=$system ZQ7FRONT=qt "$program" -c "$examples/config.zq7,start.cmm" >"$out/program.txt" 2>&1 &
pid=$!
wid=$(timeout 20 xdotool search --sync --name '^QUARNEX$' | head -1)
[ -n "$wid" ] || { echo "no frame window" >"$out/error.txt"; kill "$pid"; exit 1; }
sleep 2
eval "$(xdotool getwindowgeometry --shell "$wid")"
# The form's field has the focus; the keyboard follows the pointer onto the frame.
xdotool mousemove --window "$wid" 20 20
sleep 0.5
xdotool type --delay 15 "typed42"
xdotool key Return
sleep 1
xwd -root -silent -out "$out/form.xwd"
xdotool mousemove --window "$wid" 100 $((HEIGHT - 19 - 65 + 12)) click 1
sleep 0.5
xdotool type --delay 15 'PRINT "<" DIALOG.STRING(NAME) ">"'
xdotool key Return
sleep 1
xwd -root -silent -out "$out/value.xwd"
xdotool type --delay 15 "QUIT"
xdotool key Return
for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$pid" 2>/dev/null; then kill "$pid"; echo timeout >"$out/rc.txt"; exit 1; fi
wait "$pid"
echo $? >"$out/rc.txt"
