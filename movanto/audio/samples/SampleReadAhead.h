// Hard-disk sample data read ahead for a mix that may not wait: the feeder reads the spans its next
// block will take into windows of its own, and the mix copies from them. The windows' memory is
// kept from feed to feed; a window grows only on the reading side.
#pragma once

#include "audio/samples/Forward.h"

#include <cstdint>

// Forgets the spans read for the previous block (their memory stays).
void BeginSampleReadAhead();
// Reads bytes of the sample's data from the byte position into a window, unless one holds them
// already; the windows grow in number and size as the reads need. False when the read failed.
bool ReadSampleAhead(SampleInfo* sample, int64_t position, int32_t bytes);
// Copies the bytes from a window that holds them all; false (nothing copied, the miss counted)
// otherwise. Takes no lock and touches no file.
bool CopySampleAhead(const SampleInfo* sample, void* buffer, int64_t position, int32_t bytes);
int32_t SampleReadAheadMisses();

// Binds the mix that may not wait to the calling thread, or (false) ends it. While bound, that
// thread's sample reads of the mix come from the windows.
void SetMixWithoutWaiting(bool on);
bool MixMayNotWait();
