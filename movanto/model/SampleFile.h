// The sample-file reads and writes belong to the audio engine's file transfer; the model reaches
// them under their old header.
#pragma once

#include "audio/samples/SampleFileIO.h"
