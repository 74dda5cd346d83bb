// The filter graph's public interfaces and ids in one include.
#pragma once

#include "amvideo.h"
#include "capture.h"
#include "control.h"
#include "devenum.h"
#include "ocidl.h"
#include "strmif.h"
#include "uuids.h"
#include "vfwmsgs.h"
