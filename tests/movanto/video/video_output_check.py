#!/usr/bin/python3
"""Checks of painted video frames from outside, with PIL.

monitor SCREEN.png CAPTURE.png: the X screen's crop of the monitor window (ImageMagick's import)
equals the window's own capture, and the picture fills 225 centred rows of 300 between black bars.
cropframe FRAME.bmp: the white outline of the TV crop frame lies exactly at 36, 28, 683, 546.
"""
import sys

from PIL import Image


def monitor(screen_path, capture_path):
    screen = Image.open(screen_path).convert("RGB")
    capture = Image.open(capture_path).convert("RGB")
    assert screen.size == capture.size == (400, 300), (screen.size, capture.size)
    assert list(screen.getdata()) == list(capture.getdata()), "screen and capture differ"
    lit = [y for y in range(300) if any(screen.getpixel((x, y)) != (0, 0, 0) for x in range(0, 400, 7))]
    assert lit, "nothing painted"
    first, last = lit[0], lit[-1]
    assert last - first + 1 == 225, (first, last)
    assert len(lit) == 225, "the picture rows are not contiguous"
    assert first == 37 and 299 - last == 38, (first, last)
    for y in list(range(0, first)) + list(range(last + 1, 300)):
        assert all(screen.getpixel((x, y)) == (0, 0, 0) for x in range(400)), ("bar not black", y)


def cropframe(path):
    image = Image.open(path).convert("RGB")
    assert image.size == (720, 576), image.size
    white = image.point(lambda v: 255 if v == 255 else 0).convert("L")
    # A pixel is white only when all three channels are 255.
    mask = Image.new("L", image.size)
    mask.putdata([255 if p == (255, 255, 255) else 0 for p in image.getdata()])
    box = mask.getbbox()
    assert box == (36, 28, 684, 547), box  # PIL's box ends after the last pixel
    for x in range(36, 684):
        assert mask.getpixel((x, 28)) and mask.getpixel((x, 546)), x
    for y in range(28, 547):
        assert mask.getpixel((36, y)) and mask.getpixel((683, y)), y
    assert not mask.getpixel((37, 29)), "the outline is one pixel wide"
    del white


if __name__ == "__main__":
    if sys.argv[1] == "monitor":
        monitor(sys.argv[2], sys.argv[3])
    elif sys.argv[1] == "cropframe":
        cropframe(sys.argv[2])
    else:
        sys.exit("unknown check")
    print("ok")
