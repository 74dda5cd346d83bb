// The tool's transition operations: a transition from the menus on an object, a 3D transition
// series over objects, and the cuts moved onto beats.
#pragma once

#include "model/Forward.h"

#include <string>
#include <vector>

// handled: the line is one of them; then false with the reason when it could not run.
bool RunTransitionLine(ProjektInfo* project, const std::vector<std::string>& words, std::string* why,
                       bool* handled);
