// MIDI output devices as the program counts and names them: device 0 is the software
// synthesizer of the MIDI engine (FluidSynth with the GM sound font) when its sound font is
// installed (MOVANTO_MIDI_SOUNDFONT, else Debian's default-GM.sf2).
#pragma once

#include "win32/mmsystem.h"

#define MOD_MIDIPORT 1u
#define MOD_SYNTH 2u
#define MOD_SQSYNTH 3u
#define MOD_FMSYNTH 4u
#define MOD_MAPPER 5u
#define MOD_WAVETABLE 6u
#define MOD_SWSYNTH 7u

#define MIDICAPS_VOLUME 0x0001u
#define MIDICAPS_LRVOLUME 0x0002u

typedef struct tagMIDIOUTCAPSA {
    WORD wMid;
    WORD wPid;
    MMVERSION vDriverVersion;
    CHAR szPname[MAXPNAMELEN];
    WORD wTechnology;
    WORD wVoices;
    WORD wNotes;
    WORD wChannelMask;
    DWORD dwSupport;
} MIDIOUTCAPSA, *PMIDIOUTCAPSA, *LPMIDIOUTCAPSA;
typedef MIDIOUTCAPSA MIDIOUTCAPS;

UINT midiOutGetNumDevs();
// MMSYSERR_BADDEVICEID beyond the devices, MMSYSERR_INVALPARAM without a record.
MMRESULT midiOutGetDevCapsA(UINT_PTR device, LPMIDIOUTCAPSA caps, UINT size);

typedef struct tagMIDIINCAPSA {
    WORD wMid;
    WORD wPid;
    MMVERSION vDriverVersion;
    CHAR szPname[MAXPNAMELEN];
    DWORD dwSupport;
} MIDIINCAPSA, *PMIDIINCAPSA, *LPMIDIINCAPSA;
typedef MIDIINCAPSA MIDIINCAPS;

// MIDI input is not taken from any device here: there are no input devices to count or name.
UINT midiInGetNumDevs();
// MMSYSERR_BADDEVICEID beyond the devices, MMSYSERR_INVALPARAM without a record.
MMRESULT midiInGetDevCapsA(UINT_PTR device, LPMIDIINCAPSA caps, UINT size);
