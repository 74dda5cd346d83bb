// Declarations of the GUI library's classes that other headers name without needing their
// layout, with the core's (the description readers).
#pragma once

#include "core/Forward.h"

class AnimationBaseEventSender;
class CWOXControlTemplateCacheEntry;
class CWOXDCLayer;
class CWOXLayoutManager;
class CWOXMultipleTextFormat;
class CWOXTextFormat;
class CWOX_DIB;
class CWOX_DIBBase;
class IWOXMemoryRC;
struct WOXBitmapPaintInfo;
