#!/usr/bin/env bash
# Draws the About box's animation (Atom1.gif) and the recycling icon (recycle.xpm) with ImageMagick.
# Run once by hand when the pictures change; the build only copies the committed files.
set -euo pipefail
cd "$(dirname "$0")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Atom1.gif: three orbits around a red nucleus, an electron running on each, 16 frames a turn.
frames=16
for ((f = 0; f < frames; ++f)); do
    mvg="viewbox 0 0 48 48 fill white rectangle 0,0 47,47 stroke-width 1.2"
    electrons=""
    for k in 0 1 2; do
        angle=$((k * 60))
        mvg+=" push graphic-context translate 24,24 rotate $angle fill none stroke #3060c0 ellipse 0,0 20,7 0,360 pop graphic-context"
        read -r x y < <(awk -v f="$f" -v n="$frames" -v k="$k" -v a="$angle" 'BEGIN {
            pi = atan2(0, -1); t = 2 * pi * f / n + 2 * pi * k / 3; r = a * pi / 180
            ex = 20 * cos(t); ey = 7 * sin(t)
            printf "%.2f %.2f\n", 24 + ex * cos(r) - ey * sin(r), 24 + ex * sin(r) + ey * cos(r) }')
        electrons+=" fill #1040ff stroke #002080 stroke-width 0.6 circle $x,$y $(awk -v x="$x" 'BEGIN { printf "%.2f", x + 2.6 }'),$y"
    done
    mvg+=" fill #e02020 stroke #801010 stroke-width 0.8 circle 24,24 28.5,24$electrons"
    convert -size 48x48 xc:white -draw "$mvg" "$work/frame$(printf %02d "$f").png"
done
convert -delay 6 -loop 0 "$work"/frame*.png -colors 64 Atom1.gif

# recycle.xpm: three green arrows chasing each other round a triangle, each along one side.
# One arrow along the side from the top corner (0,-22) to the lower right corner; the other two turned.
read -r body head < <(awk 'BEGIN {
    ux = 0.5; uy = 0.866; nx = -uy; ny = ux; y0 = -22
    at = "%.2f,%.2f"
    printf at "_" at " ", ux * 5, y0 + uy * 5, ux * 24, y0 + uy * 24
    printf at "_" at "_" at "\n", ux * 22 + nx * 7.5, y0 + uy * 22 + ny * 7.5,
           ux * 22 - nx * 7.5, y0 + uy * 22 - ny * 7.5, ux * 35, y0 + uy * 35 }')
mvg="viewbox 0 0 64 64"
for turn in 0 120 240; do
    mvg+=" push graphic-context translate 32,36 rotate $turn fill none stroke #1a8a2a stroke-width 7 line ${body//_/ }"
    mvg+=" fill #1a8a2a stroke none polygon ${head//_/ } pop graphic-context"
done
# As XPM, compiled into the program: an image read at start-up would load every image plugin first.
convert -size 64x64 xc:none -draw "$mvg" recycle.xpm
sed -i "s/static const char \*recycle\[\]/static const char *const recycle[]/" recycle.xpm
