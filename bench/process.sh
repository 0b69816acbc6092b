#!/usr/bin/env bash
# The whole desktop program on a virtual X display, side by side with LÖVE drawing the peers' scene
# (bench/peers/love), in the same run: start to first frame, resident memory, CPU per frame. Prints the
# median of RUNS runs (10) of each figure; see bench/README.md.
#   bench/process.sh [RUNS]
# Installs what it needs with apt-get (Xvfb, xdotool, LÖVE) and builds a release build in build/bench.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-10}

need=()
for p in xvfb xauth xdotool love time; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || need+=("$p")
done
if [ ${#need[@]} -gt 0 ]; then
  sudo=(); [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null
fi
./scripts/deps
cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DKM_WERROR=OFF -DKM_TESTS=OFF >/dev/null
cmake --build build/bench -j "${KM_JOBS:-4}" --target kestrelmoor >/dev/null
game=build/bench/app/kestrelmoor

work=$(mktemp -d)
display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 2560x1440x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; rm -rf "$work"' EXIT
export DISPLAY=$display SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-alsa}
sleep 1

# CPU time of a process and all its threads so far, in ms.
cpu_ms() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ns += $1} END {printf "%.3f", ns / 1e6}'; }
rss_mb() { awk '/VmRSS/ {printf "%.1f", $2 / 1024}' /proc/"$1"/status; }
median() { sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
# A click at a point of the 800x480 design, in a window of width x height.
click() {
  local wid=$1 x=$2 y=$3 w=$4 h=$5
  xdotool mousemove --window "$wid" $((x * w / 800)) $((y * h / 480)) click 1
}

# The game from its start to a room of level 1: the loader's animation, the level select, the room.
play_through() {
  local w=$1 h=$2 tag=$3
  "$game" --data-dir "$work/data" --ads off --size "${w}x${h}" >/dev/null 2>&1 &
  local pid=$! wid
  wid=$(xdotool search --sync --onlyvisible --name '^Kestrelmoor$' | head -1)
  local start; start=$(date +%s.%N)
  at() { sleep "$(awk -v t="$1" -v s="$start" -v n="$(date +%s.%N)" 'BEGIN {d = t - (n - s); print (d > 0 ? d : 0)}')"; }
  # The loader rests a second on its first frame, then plays its animation.
  at 1.1; local c0; c0=$(cpu_ms $pid)
  at 2.1; local c1; c1=$(cpu_ms $pid)
  echo "$tag loader_cpu_ms_per_frame $(awk -v a="$c0" -v b="$c1" 'BEGIN {print (b - a) / 30}')"
  at 3.5
  click "$wid" 330 310 "$w" "$h"  # the play page's Play
  sleep 0.6
  click "$wid" 496 342 "$w" "$h"  # the instructions' next button
  sleep 1.5
  echo "$tag level_select_rss_mb $(rss_mb $pid)"
  click "$wid" 155 140 "$w" "$h"  # level 1's card
  sleep 2.5
  click "$wid" 330 238 "$w" "$h"  # the level's Play
  sleep 2
  local c2; c2=$(cpu_ms $pid); sleep 3; local c3; c3=$(cpu_ms $pid)
  echo "$tag room_cpu_ms_per_frame $(awk -v a="$c2" -v b="$c3" 'BEGIN {print (b - a) / 90}')"
  echo "$tag room_rss_mb $(rss_mb $pid)"
  kill -TERM $pid; wait $pid 2>/dev/null || true
}

for run in $(seq "$runs"); do
  # Start to first frame: the whole process, which ends right after its first frame.
  /usr/bin/time -f 'kestrelmoor first_frame_s %e' "$game" --data-dir "$work/data" --ads off --quit-after 0 \
    2>&1 >/dev/null | grep first_frame
  /usr/bin/time -f 'love first_frame_s %e' love bench/peers/love first 2>&1 >/dev/null | grep first_frame
  # LÖVE's scene for five seconds at 30 frames a second.
  out=$( { /usr/bin/time -f 'time %U %S %M' love bench/peers/love run 5; } 2>&1 )
  frames=$(echo "$out" | awk '/^frames/ {print $2}')
  echo "$out" | awk -v f="$frames" '/^time/ {printf "love cpu_ms_per_frame %.3f\nlove rss_mb %.1f\n", ($2 + $3) * 1000 / f, $4 / 1024}'
  play_through 1200 720 kestrelmoor
  play_through 2560 1440 kestrelmoor_2560x1440
done >"$work/figures"

echo "medians of $runs runs:"
awk '{print $1, $2}' "$work/figures" | sort -u | while read -r who what; do
  printf '%-24s %-26s %s\n' "$who" "$what" "$(awk -v a="$who" -v b="$what" '$1 == a && $2 == b {print $3}' "$work/figures" | median)"
done
ours=$(awk '$1 == "kestrelmoor" && $2 == "first_frame_s" {print $3}' "$work/figures" | median)
love=$(awk '$1 == "love" && $2 == "first_frame_s" {print $3}' "$work/figures" | median)
awk -v o="$ours" -v l="$love" 'BEGIN {printf "first frame: LÖVE takes %.1f times as long as ours\n", l / o}'
