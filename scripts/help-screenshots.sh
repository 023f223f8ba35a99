#!/usr/bin/env bash
# Makes the pictures of the user manual (help/*.png): starts Velmora on an example description
# under its own Xvfb display with a window manager, presses the buttons a new user presses and
# saves each window as a small PNG. Run by hand after a window changes:
#     bash scripts/help-screenshots.sh [build folder] [display number]
# Needs xvfb, openbox, xdotool, x11-apps (xwd) and imagemagick.
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
display=":${2:-77}"
out="$top/help"
work=$(mktemp -d)
pids=()

cleanup() {
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT

for tool in Xvfb openbox xdotool xwd convert; do
    command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done
[ -x "$build/Velmora" ] || { echo "no Velmora in $build" >&2; exit 1; }

Xvfb "$display" -screen 0 1280x960x24 >/dev/null 2>&1 &
pids+=($!)
export DISPLAY="$display"
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.2; done
openbox >/dev/null 2>&1 &
pids+=($!)

# A fresh user: the first start unpacks the examples into the description folder.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
export XDG_RUNTIME_DIR="$work/run" ASAN_OPTIONS=detect_leaks=0
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

# The id of the first visible window whose title matches, waited for up to 60 s.
window() {
    local id
    for _ in $(seq 300); do
        id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1 || true)
        if [ -n "$id" ]; then
            sleep 1  # let it finish painting
            echo "$id"
            return 0
        fi
        sleep 0.2
    done
    echo "window '$1' did not appear" >&2
    return 1
}

# Saves a window's contents as an 8-bit PNG.
shoot() {
    xwd -silent -id "$1" | convert xwd:- -colors 64 "png8:$out/$2"
    echo "wrote help/$2"
}

click() {  # window, x, y (inside the window); the window is raised first
    xdotool windowactivate --sync "$1" 2>/dev/null || xdotool windowraise "$1"
    sleep 0.5
    xdotool mousemove --window "$1" "$2" "$3" click 1
}

# First start: answer the start-up notices, then quit, so that the examples are unpacked.
"$build/Velmora" >"$work/first.log" 2>&1 &
first=$!
pids+=($first)
for _ in $(seq 50); do
    xdotool search --onlyvisible --name "Velmora  v" >/dev/null 2>&1 && break
    xdotool key Return 2>/dev/null || true
    sleep 0.5
done
kill "$first" 2>/dev/null || true
wait "$first" 2>/dev/null || true

desc="$HOME/Documents/Tarvo 7.0/Ant/Dipole.QX"
[ -f "$desc" ] || { echo "the examples were not unpacked" >&2; exit 1; }
"$build/Velmora" "$desc" >"$work/velmora.log" 2>&1 &
pids+=($!)
cc=$(window "^Velmora  v")
xdotool windowmove "$cc" 20 20
sleep 1
shoot "$cc" controlcenter.png

# The Control Center's buttons and rows, in its own pixels.
click "$cc" 45 401  # FF Plot
shoot "$(window '^2D Plot')" plot2d.png

click "$cc" 45 161  # Src Dat
shoot "$(window '^Source Data')" srcdat.png

click "$cc" 45 281  # View Ant
shoot "$(window '^View Antenna')" viewant.png

click "$cc" 45 257  # SWR: 13 to 15.5 MHz in 0.1 MHz steps
swr=$(window 'SWR Sweep Parameters')
xdotool windowactivate --sync "$swr"
xdotool type --delay 50 "13"
xdotool key Tab
xdotool type --delay 50 "15.5"
xdotool key Tab
xdotool type --delay 50 "0.1"
xdotool key Return
shoot "$(window '^SWR Plot')" swrplot.png

click "$cc" 210 161  # Wires row
shoot "$(window '^Wires')" wires.png
