// The multimedia joystick functions (joyGetNumDevs, joyGetDevCapsA, joyGetPosEx, joySetCapture,
// joyReleaseCapture) over SDL2's joysticks. Joystick n is SDL's n-th joystick; axes run 0 ... 65535
// with the centre at 32768. A captured joystick posts MM_JOYnMOVE, MM_JOYnZMOVE and the button
// messages to its window from a polling thread of the window library.
#pragma once

#include "win32/mmio.h"
#include "win32/types.h"

#define JOYERR_NOERROR 0u
#define JOYERR_BASE 160u
#define JOYERR_PARMS (JOYERR_BASE + 5)
#define JOYERR_NOCANDO (JOYERR_BASE + 6)
#define JOYERR_UNPLUGGED (JOYERR_BASE + 7)

#define JOYSTICKID1 0u
#define JOYSTICKID2 1u

// Window messages of a captured joystick.
#define MM_JOY1MOVE 0x3A0
#define MM_JOY2MOVE 0x3A1
#define MM_JOY1ZMOVE 0x3A2
#define MM_JOY2ZMOVE 0x3A3
#define MM_JOY1BUTTONDOWN 0x3B5
#define MM_JOY2BUTTONDOWN 0x3B6
#define MM_JOY1BUTTONUP 0x3B7
#define MM_JOY2BUTTONUP 0x3B8

// wParam of the messages: the buttons held, and with a button message the one that changed.
#define JOY_BUTTON1 0x0001u
#define JOY_BUTTON2 0x0002u
#define JOY_BUTTON3 0x0004u
#define JOY_BUTTON4 0x0008u
#define JOY_BUTTON1CHG 0x0100u
#define JOY_BUTTON2CHG 0x0200u
#define JOY_BUTTON3CHG 0x0400u
#define JOY_BUTTON4CHG 0x0800u

// JOYINFOEX.dwFlags.
#define JOY_RETURNX 0x00000001u
#define JOY_RETURNY 0x00000002u
#define JOY_RETURNZ 0x00000004u
#define JOY_RETURNR 0x00000008u
#define JOY_RETURNU 0x00000010u
#define JOY_RETURNV 0x00000020u
#define JOY_RETURNPOV 0x00000040u
#define JOY_RETURNBUTTONS 0x00000080u
#define JOY_RETURNRAWDATA 0x00000100u
#define JOY_RETURNPOVCTS 0x00000200u
#define JOY_RETURNCENTERED 0x00000400u
#define JOY_RETURNALL                                                                                        \
    (JOY_RETURNX | JOY_RETURNY | JOY_RETURNZ | JOY_RETURNR | JOY_RETURNU | JOY_RETURNV | JOY_RETURNPOV |     \
     JOY_RETURNBUTTONS)

// Point-of-view hat directions in hundredths of a degree.
#define JOY_POVCENTERED 0xFFFFu
#define JOY_POVFORWARD 0u
#define JOY_POVRIGHT 9000u
#define JOY_POVBACKWARD 18000u
#define JOY_POVLEFT 27000u

// JOYCAPS.wCaps.
#define JOYCAPS_HASZ 0x0001u
#define JOYCAPS_HASR 0x0002u
#define JOYCAPS_HASU 0x0004u
#define JOYCAPS_HASV 0x0008u
#define JOYCAPS_HASPOV 0x0010u
#define JOYCAPS_POV4DIR 0x0020u
#define JOYCAPS_POVCTS 0x0040u

#ifndef MAXPNAMELEN
#define MAXPNAMELEN 32
#endif
#define MAX_JOYSTICKOEMVXDNAME 260

typedef struct tagJOYCAPSA {
    WORD wMid;
    WORD wPid;
    CHAR szPname[MAXPNAMELEN];
    UINT wXmin;
    UINT wXmax;
    UINT wYmin;
    UINT wYmax;
    UINT wZmin;
    UINT wZmax;
    UINT wNumButtons;
    UINT wPeriodMin;
    UINT wPeriodMax;
    UINT wRmin;
    UINT wRmax;
    UINT wUmin;
    UINT wUmax;
    UINT wVmin;
    UINT wVmax;
    UINT wCaps;
    UINT wMaxAxes;
    UINT wNumAxes;
    UINT wMaxButtons;
    CHAR szRegKey[MAXPNAMELEN];
    CHAR szOEMVxD[MAX_JOYSTICKOEMVXDNAME];
} JOYCAPSA, *PJOYCAPSA, *LPJOYCAPSA;
static_assert(sizeof(JOYCAPSA) == 404);

typedef struct joyinfoex_tag {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwXpos;
    DWORD dwYpos;
    DWORD dwZpos;
    DWORD dwRpos;
    DWORD dwUpos;
    DWORD dwVpos;
    DWORD dwButtons;
    DWORD dwButtonNumber;
    DWORD dwPOV;
    DWORD dwReserved1;
    DWORD dwReserved2;
} JOYINFOEX, *PJOYINFOEX, *LPJOYINFOEX;
static_assert(sizeof(JOYINFOEX) == 52);

// The number of joysticks the functions serve (16), whether or not any is attached.
UINT joyGetNumDevs();
// MMSYSERR_INVALPARAM for a null record or a size other than JOYCAPSA's; JOYERR_PARMS for an
// identifier with no attached joystick.
UINT joyGetDevCapsA(UINT_PTR joyId, LPJOYCAPSA caps, UINT size);
// MMSYSERR_INVALPARAM for a null record or a wrong dwSize; JOYERR_PARMS for an identifier past
// joyGetNumDevs; JOYERR_UNPLUGGED when no joystick is attached there.
UINT joyGetPosEx(UINT joyId, LPJOYINFOEX info);
// Joysticks 1 and 2 (JOYSTICKID1, JOYSTICKID2) post their messages to `window` every `period`
// milliseconds (held within the device's period range), or only on a change when `changed`.
// JOYERR_PARMS for another identifier or a window that is not one; JOYERR_UNPLUGGED without the
// joystick; JOYERR_NOCANDO while another window holds it.
UINT joySetCapture(HWND window, UINT joyId, UINT period, BOOL changed);
UINT joyReleaseCapture(UINT joyId);
