// Program code includes <mmsystem.h> after <windows.h>, as on Windows.
#pragma once

#include "win32/mmio.h"
#include "win32/mmsystem.h"
#include "win32/joystick.h"
