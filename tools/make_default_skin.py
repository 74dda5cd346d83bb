#!/usr/bin/python3
"""Writes the default GUI skin into resources/skin/ (or the folder given as the first argument).

Every picture is drawn here from plain shapes and gradients with numpy and written field by
field (BMP, 24-bit bottom-up; PNG, 8-bit RGBA with straight alpha, which the loader
premultiplies), so the output has the same bytes on every run.
"""

import os
import struct
import sys
import zlib

import numpy as np

# One calm look: slate blues and greys with a soft teal accent.
INK = (232, 236, 240)
DIALOG_TOP = (58, 66, 80)
DIALOG_BOTTOM = (38, 44, 56)
DIALOG_EDGE = (96, 110, 130)
FACE_TOP = (92, 104, 124)
FACE_BOTTOM = (70, 80, 98)
FACE_EDGE = (130, 146, 168)
ACCENT = (84, 170, 176)
WELL = (30, 34, 44)


def gradient(height, width, top, bottom):
    t = np.linspace(0.0, 1.0, height).reshape(height, 1, 1)
    img = (1 - t) * np.array(top, float) + t * np.array(bottom, float)
    return np.repeat(img, width, axis=1)


def rounded_mask(height, width, radius):
    y, x = np.mgrid[0:height, 0:width].astype(float) + 0.5
    cx = np.clip(x, radius, width - radius)
    cy = np.clip(y, radius, height - radius)
    dist = np.hypot(x - cx, y - cy)
    return np.clip(radius - dist + 0.5, 0.0, 1.0)


def framed(height, width, top, bottom, edge, border=1):
    img = gradient(height, width, top, bottom)
    img[:border, :] = edge
    img[-border:, :] = edge
    img[:, :border] = edge
    img[:, -border:] = edge
    return img


def to_bytes(img):
    return np.clip(np.rint(img), 0, 255).astype(np.uint8)


def write_bmp(path, img):
    rgb = to_bytes(img)
    height, width = rgb.shape[:2]
    stride = (width * 3 + 3) & ~3
    rows = []
    for y in range(height - 1, -1, -1):  # bottom-up
        row = rgb[y, :, ::-1].tobytes()  # BGR
        rows.append(row + b"\0" * (stride - len(row)))
    pixels = b"".join(rows)
    header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + pixels)


def write_png(path, rgba):
    data = to_bytes(rgba)
    height, width = data.shape[:2]
    raw = b"".join(b"\0" + data[y].tobytes() for y in range(height))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    ihdr = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", zlib.compress(raw, 9)) +
                chunk(b"IEND", b""))


def with_alpha(img, alpha):
    return np.concatenate([img, (alpha * 255.0)[..., None]], axis=2)


def button(top, bottom, edge):
    # 48x24 face, rounded; the corners show the dialog colour behind it (drawn nine-part, 6 borders).
    h, w = 24, 48
    face = framed(h, w, top, bottom, edge)
    mask = rounded_mask(h, w, 5)[..., None]
    behind = gradient(h, w, DIALOG_TOP, DIALOG_TOP)
    return mask * face + (1 - mask) * behind


def dialog_background():
    h, w = 64, 64
    img = gradient(h, w, DIALOG_TOP, DIALOG_BOTTOM)
    img[:8, :] = gradient(8, w, (74, 84, 102), DIALOG_TOP)  # caption band
    for b, colour in ((0, DIALOG_EDGE), (1, (50, 58, 72))):
        img[b, :] = colour
        img[-1 - b, :] = colour
        img[:, b] = colour
        img[:, -1 - b] = colour
    return img


def fader_track():
    h, w = 8, 64
    img = gradient(h, w, WELL, (52, 60, 74))
    img[0, :] = (22, 26, 34)
    img[-1, :] = (88, 100, 118)
    img[3:5, 2:-2] = ACCENT
    return img


def fader_thumb(colour):
    h, w = 20, 12
    face = framed(h, w, colour, FACE_BOTTOM, FACE_EDGE)
    face[9:11, 3:-3] = INK
    return with_alpha(face, rounded_mask(h, w, 3))


def disc(size, top, bottom, edge):
    y, x = np.mgrid[0:size, 0:size].astype(float) + 0.5
    r = size / 2.0
    dist = np.hypot(x - r, y - r)
    img = gradient(size, size, top, bottom)
    ring = np.clip(1.5 - np.abs(dist - (r - 1.5)), 0, 1)[..., None]
    img = ring * np.array(edge, float) + (1 - ring) * img
    return with_alpha(img, np.clip(r - dist + 0.5, 0, 1))


def meter(lit):
    h, w = 8, 64
    img = np.zeros((h, w, 3))
    x = np.arange(w)
    green, amber, red = np.array((90, 200, 120)), np.array((230, 190, 80)), np.array((220, 90, 80))
    colour = np.where((x < 44)[:, None], green, np.where((x < 56)[:, None], amber, red)).astype(float)
    if not lit:
        colour = colour * 0.25 + np.array(WELL) * 0.75
    img[:, :] = colour
    img[:, 3::4] = WELL  # gaps between the LEDs
    img[0, :] = img[-1, :] = WELL
    return img


def arrows():
    # Up triangle over down triangle, 16x16 each, on a transparent ground.
    h, w = 32, 16
    y, x = np.mgrid[0:h, 0:w].astype(float) + 0.5
    up = (y > 4) & (y < 12) & (np.abs(x - 8) < (y - 4))
    down = (y > 20) & (y < 28) & (np.abs(x - 8) < (28 - y))
    img = np.zeros((h, w, 3)) + np.array(INK, float)
    return with_alpha(img, (up | down).astype(float))


def colour_wheel():
    size = 64
    y, x = np.mgrid[0:size, 0:size].astype(float) + 0.5
    r = size / 2.0
    dx, dy = x - r, y - r
    hue = (np.degrees(np.arctan2(dy, dx)) % 360.0) / 60.0
    sat = np.clip(np.hypot(dx, dy) / r, 0, 1)
    c = sat
    xx = c * (1 - np.abs(hue % 2 - 1))
    zero = np.zeros_like(c)
    sector = np.floor(hue).astype(int) % 6
    choices = [(c, xx, zero), (xx, c, zero), (zero, c, xx), (zero, xx, c), (xx, zero, c), (c, zero, xx)]
    rgb = np.zeros((size, size, 3))
    for i, (a, b, d) in enumerate(choices):
        m = sector == i
        rgb[m] = np.stack([a[m], b[m], d[m]], axis=1)
    rgb = (rgb + (1 - sat)[..., None]) * 255.0
    return with_alpha(rgb, np.clip(r - np.hypot(dx, dy) + 0.5, 0, 1))


def colour_table():
    h, w = 64, 96
    hue = np.linspace(0, 6, w, endpoint=False)
    light = np.linspace(1, 0, h).reshape(h, 1)
    img = np.zeros((h, w, 3))
    for channel, offset in enumerate((0.0, 4.0, 2.0)):  # r, g, b as phase-shifted ramps
        k = (hue + offset) % 6
        img[:, :, channel] = np.clip(np.abs(k - 3) - 1, 0, 1)[None, :]
    return img * light[..., None] * 255.0


def tree_buttons():
    # Closed (+) and open (-) boxes, 9x9 each, side by side.
    img = np.zeros((9, 18, 3)) + np.array(WELL, float)
    for ox in (0, 9):
        img[0, ox:ox + 9] = img[8, ox:ox + 9] = FACE_EDGE
        img[:, ox] = img[:, ox + 8] = FACE_EDGE
        img[4, ox + 2:ox + 7] = INK
    img[2:7, 4] = INK
    return img


def header_strip():
    return framed(20, 48, FACE_TOP, FACE_BOTTOM, FACE_EDGE)


def edit_frame():
    img = framed(24, 32, WELL, WELL, (88, 100, 118))
    img[1, 1:-1] = (22, 26, 34)
    return img


# name in [general], file, picture maker, writer
BITMAPS = [
    ("dibStandard", "button_standard.bmp", lambda: button(FACE_TOP, FACE_BOTTOM, FACE_EDGE), write_bmp),
    ("dibPressed", "button_pressed.bmp", lambda: button(FACE_BOTTOM, FACE_TOP, ACCENT), write_bmp),
    ("dibHilite", "button_hilite.bmp", lambda: button((108, 122, 144), FACE_BOTTOM, ACCENT), write_bmp),
    ("dibDisabled", "button_disabled.bmp", lambda: button((64, 70, 82), (58, 64, 76), (80, 88, 100)),
     write_bmp),
    ("dib1", "dialog_background.bmp", dialog_background, write_bmp),
    ("dib2", "edit_frame.bmp", edit_frame, write_bmp),
    ("dib3", "fader_track.bmp", fader_track, write_bmp),
    ("dib4", "fader_thumb.png", lambda: fader_thumb(FACE_TOP), write_png),
    ("dib5", "fader_thumb_disabled.png", lambda: fader_thumb((64, 70, 82)), write_png),
    ("dib6", "knob.png", lambda: disc(32, FACE_TOP, FACE_BOTTOM, FACE_EDGE), write_png),
    ("dib7", "knob_indicator.png", lambda: disc(6, ACCENT, ACCENT, ACCENT), write_png),
    ("dib8", "meter_background.bmp", lambda: meter(False), write_bmp),
    ("dib9", "meter_leds.bmp", lambda: meter(True), write_bmp),
    ("dib10", "arrows.png", arrows, write_png),
    ("dib11", "colour_wheel.png", colour_wheel, write_png),
    ("dib12", "colour_table.bmp", colour_table, write_bmp),
    ("dib13", "tree_buttons.bmp", tree_buttons, write_bmp),
    ("dib14", "header.bmp", header_strip, write_bmp),
]

NINE_PART = "{p}.borders={b}\n{p}.center=WOXDIB_IMG_STRETCH\n"

TEMPLATES = f"""
[dlgDefault]
controlClass=CWOX_BeautyDialog
options=WOXBDLG_OPT_INIT|WOXBDLG_OPT_PREINITGENERIC
backgroundColor=38,44,56
backgroundDialogDib=dib1
regionDialogDib=dib1
{NINE_PART.format(p="background", b="8,8,8,8")}
[btnDefault]
controlClass=CWOX_UniButton
options=WOXB_OPT_TEXTCOLOR|WOXB_OPT_PREGENERICSTRUCT
standardButtonDib=dibStandard
pressedButtonDib=dibPressed
hiliteButtonDib=dibHilite
disabledButtonDib=dibDisabled
secondButtonDib=dibDisabled
thirdButtonDib=dibDisabled
backgroundColor=58,66,80
textColor=232,236,240
pressedColor=255,255,255
mouseOverColor=255,255,255
hiliteColor=84,170,176
disabledColor=120,128,140
{NINE_PART.format(p="genericDrawing", b="6,6,6,6")}
[btnSmall]
controlClass=CWOX_UniButton
baseTemplate=btnDefault
placement=0,0,16,16

[staticDefault]
controlClass=CWOX_Static
options=WOXS_OPT_BKGCOLOR|WOXS_OPT_DISABLEDCOLOR
backgroundStaticDib=dib2
textColor=232,236,240
backgroundColor=58,66,80
disabledColor=120,128,140

[staticCaption]
controlClass=CWOX_Static
baseTemplate=staticDefault
textHeight=16

[frameDefault]
controlClass=CWOX_ColorFrame
options=WOXCOLF_OPT_SETFLAGS|WOXCOLF_OPT_FRAMECOLOR|WOXCOLF_OPT_BKGCOLOR
graphicColorFrameDib=dib2
frameColor=96,110,130
backgroundColor=30,34,44

[faderDefault]
controlClass=CWOX_Fader
options=WOXF_OPT_BKGDIB|WOXF_OPT_THUMBDIB|WOXF_OPT_THUMBDIS|WOXF_OPT_PREGENERICSTRUCT
backgroundFaderDib=dib3
backgroundDefaultFaderDib=dib3
thumbFaderDib=dib4
thumbDefaultFaderDib=dib4
thumbDisabledFaderDib=dib5
postionIndicatorDib=dib7
backgroundDIB.placement=0,0,64,8
thumbDIB.placement=0,0,12,20
thumbDIBDisabled.placement=0,0,12,20
{NINE_PART.format(p="genericBackground", b="3,3,3,3")}
[knobDefault]
controlClass=CWOX_Knob
options=WOXK_OPT_INIT|WOXK_OPT_POSITIONINDICATORDIB|WOXK_OPT_KNOBCOLOR
backgroundKnobDib=dib6
postionIndicatorDib=dib7
placement=0,0,32,32
PostionIndicatorDibPlacement=0,0,6,6
colorPen=84,170,176
colorDefault=232,236,240

[spinDefault]
controlClass=CWOX_SpinButtonCtrl
options=WOXSP_OPT_SETDIBS
defaultUpSpinButtonDib=dib10
defaultDownSpinButtonDib=dib10
pressedUpSpinButtonDib=dib10
pressedDownSpinButtonDib=dib10
highliteUpSpinButtonDib=dib10
highliteDownSpinButtonDib=dib10

[meterDefault]
controlClass=CWOX_PeakMeterCtrl
options=WOXPM_OPT_INIT
backgroundPeakmeterDib=dib8
ledPeakmeterDib=dib9

[colourWheelDefault]
controlClass=CWOX_ColorWheel
options=WOXCW_OPT_INIT|WOXCW_OPT_BACKGROUND_COLOR|WOXCW_OPT_LINE_COLOR
backgroundKnobDib=dib11
backgroundColor=38,44,56
lineColor=232,236,240

[colourTableDefault]
controlClass=CWOX_FarbTafelCtrl
options=WOXFTC_OPTION_INIT
backgroundFarbTafelDib=dib12

[editDefault]
controlClass=CWOX_Edit
options=WOXE_OPT_CUSTOMCOLORS
backgroundEditDib=dib2
textColor=232,236,240
backgroundColor=30,34,44
dialogColor=38,44,56

[richEditDefault]
controlClass=CWOX_RichEditCtrlEx
options=WOXRE_OPT_INIT|WOXRE_OPT_BACKGROUNDCOLOR|WOXRE_OPT_WOXSCROLLBARH|WOXRE_OPT_WOXSCROLLBARV
sizeScrollBars=16,16
colorBackground=30,34,44
scrollBarH.template=scrollHorizontal
scrollBarV.template=scrollVertical

[scrollButtonLess]
controlClass=CWOX_UniButton
baseTemplate=btnSmall

[scrollButtonMore]
controlClass=CWOX_UniButton
baseTemplate=btnSmall

[scrollThumb]
controlClass=CWOX_Fader
baseTemplate=faderDefault

[scrollVertical]
controlClass=CWOX_ScrollBar
options=WOXSB_OPT_INIT|WOXSB_OPT_BUTTONLESS|WOXSB_OPT_BUTTONMORE|WOXSB_OPT_FADERSCROLL
flags=WOXSB_FLAG_VERTICAL
buttonLess.template=scrollButtonLess
buttonMore.template=scrollButtonMore
faderScroll.template=scrollThumb

[scrollHorizontal]
controlClass=CWOX_ScrollBar
baseTemplate=scrollVertical
flags=WOXSB_FLAG_HORIZONTAL

[listDefault]
controlClass=CWOX_ListBox
options=WOXL_OPT_SETCOLOR|WOXL_OPT_SETITEMHEIGHT|WOXL_OPT_WOXSCROLLBARS
flags=WOXL_FLG_WOX_VSCROLLBAR|WOXL_FLG_WOX_HSCROLLBAR
itemHeight=18
textColor=232,236,240
selectedTextColor=255,255,255
backgroundColor=30,34,44
backgroundSelectedColor=84,170,176
vScrollBar.template=scrollVertical
hScrollBar.template=scrollHorizontal

[menuDefault]
controlClass=CWOX_Menu
options=WOXM_OPT_TEXTCOLOR|WOXM_OPT_ITEMMARGINS
flags=WOXM_FLG_OWNERDRAW
ItemMargins=6,2,6,2
TextColor=232,236,240
SelTextColor=255,255,255
BkgColor=38,44,56
SelBkgColor=84,170,176

[comboDefault]
controlClass=CWOX_ComboBox
options=WOXCB_OPT_MENUPROPS
standardComboBoxDib=dibStandard
pressedComboBoxDib=dibPressed
hiliteComboBoxDib=dibHilite
disabledComboBoxDib=dibDisabled
menuTemplate=menuDefault

[dateTimeDefault]
controlClass=CWOX_DateTimeCtrl
options=WOXDTC_OPTION_INIT|WOXDTC_OPTION_BACKGROUND
backgroundDateTimeDib=dib2
dropdown.template=btnSmall
spin.template=spinDefault
{NINE_PART.format(p="background", b="3,3,3,3")}
[treeListDefault]
controlClass=CWOX_TLCView
standardWOXTLCViewDib=dib2
pressedWOXTLCViewDib=dibPressed
hiliteWOXTLCViewDib=dibHilite
parentButtonsWOXTLCViewDib=dib13
headerWOXTLCViewDib=dib14
DynamicVScroll.template=scrollVertical
DynamicHScroll.template=scrollHorizontal
textColor=232,236,240
backgroundColor=30,34,44
selectedTextColor=255,255,255
selectedBkgColor=84,170,176
lineColor=64,72,88
frameColor=96,110,130
placementParentClosed=0,0,9,9
placementParentOpened=9,0,18,9
headerPlacement=0,0,48,20
headerBorders=4,4,4,4
"""

# The sample dialog: 360x220, OK and Cancel kept 10 pixels off the bottom right, the fader
# following the width; the caption has no rule.
SAMPLE = """[dialog]
controlTemplateFile=woxgui_templates.ini
template=dlgDefault
ALIGNMENT1=IDOK,,WOXGUI_RIGHT,WOXGUI_BOTTOM,WOXGUI_RIGHT,WOXGUI_BOTTOM,0,90,34,10,10
ALIGNMENT2=IDCANCEL,,WOXGUI_RIGHT,WOXGUI_BOTTOM,WOXGUI_RIGHT,WOXGUI_BOTTOM,0,180,34,100,10
ALIGNMENT3=IDC_FADER,,WOXGUI_LEFT,0,WOXGUI_RIGHT,0,WOXGUI_SIZEX,-20,0,20,0
[IDC_TITLE_CAPTION]
type=CWOX_Static
template=staticCaption
style=WS_VISIBLE
text=Movanto
rect=20,12,340,36
[IDC_LABEL]
type=CWOX_Static
template=staticDefault
style=WS_VISIBLE
text=Volume
rect=20,64,200,84
[IDC_FADER]
type=CWOX_Fader
template=faderDefault
style=WS_VISIBLE
rect=20,90,340,114
[IDOK]
type=CWOX_UniButton
template=btnDefault
style=WS_VISIBLE
text=OK
id=1
rect=270,186,350,210
[IDCANCEL]
type=CWOX_UniButton
template=btnDefault
style=WS_VISIBLE
text=Annuler
id=2
rect=180,186,260,210
"""

CAPTION_FONT = "[font]\n"


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "resources", "skin")
    os.makedirs(os.path.join(out, "fonts"), exist_ok=True)
    general = ["[general]"]
    for key, name, make, write in BITMAPS:
        write(os.path.join(out, name), make())
        general.append(f"{key}={name}")
    texts = {
        "woxgui_templates.ini": "\n".join(general) + "\n" + TEMPLATES,
        "CWOXSampleSkinDialog.ini": SAMPLE,
        os.path.join("fonts", "woxgui4_0_caption.ini"): CAPTION_FONT,
    }
    for name, text in texts.items():
        with open(os.path.join(out, name), "w", encoding="utf-8", newline="\n") as f:
            f.write(text)


if __name__ == "__main__":
    main()
