#!/bin/sh
# The four movement clips of the title editor (resources/skin/animations/832..835.avi), 20 x 20
# pixels, ten frames a second: a light bar rolling up (832), ticking to the left (833), ticking to
# the right (834) and rolling down (835). Made with ffmpeg; run again to remake them.
set -e
out="$(dirname "$0")/../resources/skin/animations"
mkdir -p "$out"
clip() {
    ffmpeg -v error -y -f lavfi -i "color=c=0x202830:s=20x20:r=10:d=1.2" \
        -f lavfi -i "color=c=0xF0D890:s=$2:r=10:d=1.2" \
        -filter_complex "[0][1]overlay=$3:eof_action=pass" -frames:v 12 -c:v rawvideo -pix_fmt bgr24 "$out/$1.avi"
}
clip 832 16x3 "x=2:y='20-n*2'"
clip 835 16x3 "x=2:y='n*2-3'"
clip 833 3x16 "x='20-n*2':y=2"
clip 834 3x16 "x='n*2-3':y=2"
