// Declarations the audio engine's headers use: the model's and the sample memory's records.
#pragma once

#include "model/Forward.h"
