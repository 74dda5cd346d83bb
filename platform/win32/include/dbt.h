// Device-change events and their records.
#pragma once

#include "win32/devicechange.h"
