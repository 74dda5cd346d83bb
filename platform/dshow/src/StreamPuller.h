// The mark of an input pin that takes samples pushed to it (IMemInputPin) and also pulls from a
// file source it is connected to (the demultiplexer's): the file source connects to it although
// it offers IMemInputPin. A pin answers it with itself; it adds no operations.
#pragma once

#include "strmif.h"

DEFINE_GUID(IID_IStreamPuller, 0x5E1C6A0B, 0x3D2F, 0x4B8E, 0x9C, 0x41, 0x7A, 0x0D, 0x52, 0xE3, 0x18, 0x6F);
