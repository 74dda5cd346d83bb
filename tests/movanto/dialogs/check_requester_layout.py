#!/usr/bin/python3
"""Outside check of the message box's layout: the client size computed from the control
rectangles and the six metrics by the layout's rules, the icon's place, the buttons aligned to
the right with their gaps, and in the capture (PIL) the icon's colours at its place.

usage: check_requester_layout.py LAYOUT.json CAPTURE.png
"""
import json
import sys

from PIL import Image


def main():
    data = json.load(open(sys.argv[1]))
    B, M, T, G, S, I = data["metrics"]
    r = {int(k): v for k, v in data["rects"].items()}
    w = lambda rc: rc[2] - rc[0]
    h = lambda rc: rc[3] - rc[1]
    cx, cy = data["icon"]
    caption, close, sep, icon, msg, check = (r[5831], r[4283], r[4282], r[5090], r[371], r[1026])
    buttons = [r[197], r[399], r[834]]
    band = r[4223]
    # Width: content, caption, check and button rows.
    content = 2 * B + cx + w(msg) + M
    check_row = 2 * B + cx + w(check) + M
    button_row = 2 * S + sum(w(b) for b in buttons) + G * (len(buttons) - 1)
    caption_row = caption[2] + w(close)
    W = max(content, check_row, button_row, caption_row)
    top = sep[3] + B
    H = max(top + cy + M + h(band), top + h(msg) + M + h(check) + M + h(band))
    errors = []
    if data["client"] != [W, H]:
        errors.append(f"client {data['client']} != computed {[W, H]}")
    if icon[:2] != [B, top] or (w(icon), h(icon)) != (cx, cy):
        errors.append(f"icon at {icon}, expected ({B}, {top}) size {cx}x{cy}")
    if msg[:2] != [B + cx + M, top]:
        errors.append(f"message at {msg[:2]}")
    if check[:2] != [B + cx + M, top + h(msg) + M]:
        errors.append(f"check box at {check[:2]}")
    edge = W - S
    for b in reversed(buttons):
        if b[2] != edge:
            errors.append(f"button {b} does not end at {edge}")
        edge = b[0] - G
    if band != [I, H - I - h(band), W - I, H - I]:
        errors.append(f"band {band}")
    # The capture: the exclamation icon's yellow and its black sign inside the icon's place.
    img = Image.open(sys.argv[2]).convert("RGB")
    ox, oy = data["origin"]
    if img.size[0] < W or img.size[1] < H:
        errors.append(f"capture {img.size} smaller than the client")
    px = [img.getpixel((ox + icon[0] + x, oy + icon[1] + y)) for y in range(cy) for x in range(cx)]
    yellow = sum(1 for (R, Gc, Bl) in px if R > 200 and Gc > 150 and Bl < 80)
    dark = sum(1 for (R, Gc, Bl) in px if R < 60 and Gc < 60 and Bl < 60)
    if yellow < cx * cy // 4 or dark < 20:
        errors.append(f"icon pixels: {yellow} yellow, {dark} dark")
    if errors:
        print("\n".join(errors))
        sys.exit(1)


if __name__ == "__main__":
    main()
