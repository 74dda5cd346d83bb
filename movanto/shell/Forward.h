// Declarations the shell's headers use, with those of every layer below it.
#pragma once

#include "audio/Forward.h"
#include "project/Forward.h"

class CUsageCounters;
