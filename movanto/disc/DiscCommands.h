// The generic entry of the disc-maker component (callback 16): services by function number.
#pragma once

#include <cstdint>

int32_t CBCallFuncNr(int32_t function, void* argument);
// True between the component's "encoding starts" and "encoding ended".
bool IsDiscEncodingRunning();
// The record-state word of the capture dialog: bit 1 keeps the gap hint of an encoding run
// quiet; the component clears it (function 14).
uint64_t GetDiscRecordStateWord();
void SetDiscRecordStateWord(uint64_t word);
// Whether the movie file (".OVQ") belongs to the current disc project: listed by its ".DIP", or
// one of the arrangements shown for the disc; names compared without regard to case.
bool IsMovieFileOfDiscProject(const char* path);
