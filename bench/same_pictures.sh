#!/usr/bin/env bash
# Takes the screenshots of every scenario with two builds of the scenario runner and tells whether each pair
# is the same picture, pixel for pixel (PNG files may differ in their compression).
#   bench/same_pictures.sh OLD/kestrelmoor-scenario NEW/kestrelmoor-scenario
set -euo pipefail
cd "$(dirname "$0")/.."
old=$(realpath "$1") new=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for scn in $(find tests/scenarios -name '*.scn' | sort); do
  for side in old new; do
    dir="$work/$side/${scn//\//_}"
    mkdir -p "$dir"
    runner=$([ $side = old ] && echo "$old" || echo "$new")
    (cd "$dir" && "$runner" "$OLDPWD/$scn" >/dev/null 2>&1) || true
  done
done
python3 - "$work" <<'PY'
import glob, os, struct, sys, zlib

def pixels(path):
    data = open(path, 'rb').read()
    pos, idat, width, height = 8, b'', 0, 0
    while pos < len(data):
        n = struct.unpack('>I', data[pos:pos + 4])[0]
        kind, body = data[pos + 4:pos + 8], data[pos + 8:pos + 8 + n]
        pos += 12 + n
        if kind == b'IHDR':
            width, height = struct.unpack('>II', body[:8])
        elif kind == b'IDAT':
            idat += body
    raw, stride, rows, prev = zlib.decompress(idat), width * 4, [], bytearray(width * 4)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            a = line[x - 4] if x >= 4 else 0
            b = prev[x]
            c = prev[x - 4] if x >= 4 else 0
            if kind == 1: line[x] = (line[x] + a) & 255
            elif kind == 2: line[x] = (line[x] + b) & 255
            elif kind == 3: line[x] = (line[x] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line))
        prev = line
    return width, height, b''.join(rows)

work = sys.argv[1]
shots = sorted(glob.glob(os.path.join(work, 'old', '*', '*.png')))
different = [s for s in shots if not os.path.exists(s.replace('/old/', '/new/', 1))
             or pixels(s) != pixels(s.replace('/old/', '/new/', 1))]
for s in different:
    print('different:', os.path.relpath(s, os.path.join(work, 'old')))
print(f'{len(shots)} screenshots, {len(different)} different')
sys.exit(1 if different or not shots else 0)
PY
