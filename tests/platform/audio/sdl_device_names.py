#!/usr/bin/python3
"""Prints SDL's playback device names, one a line, as SDL itself lists them (ctypes on libSDL2)."""
import ctypes
import sys

sdl = ctypes.CDLL("libSDL2-2.0.so.0")
sdl.SDL_GetAudioDeviceName.restype = ctypes.c_char_p
if sdl.SDL_Init(0x10) != 0:  # SDL_INIT_AUDIO
    sys.exit(1)
for i in range(sdl.SDL_GetNumAudioDevices(0)):
    name = sdl.SDL_GetAudioDeviceName(i, 0) or b""
    # The capability record holds 31 bytes; a cut never ends inside a character.
    cut = name[:31]
    while len(cut) < len(name) and cut and (name[len(cut)] & 0xC0) == 0x80:
        cut = cut[:-1]
    sys.stdout.write(cut.decode("utf-8", "replace") + "\n")
sdl.SDL_Quit()
