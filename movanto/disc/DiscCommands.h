// The generic entry of the disc-maker component (callback 16): services by function number.
#pragma once

#include <cstdint>

int32_t CBCallFuncNr(int32_t function, void* argument);
// True between the component's "encoding starts" and "encoding ended".
bool IsDiscEncodingRunning();
