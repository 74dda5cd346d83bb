// The production wizards in the running program: the option words, the smart preview behind the
// transport's preview and the file lists, the range keys and their play-position feed, and the
// video styles behind the movie properties, the file lists and the explorer.
#pragma once

#include <cstdint>

// The program's option words (the arrangement-preview switch, tempo matching of file lengths).
void StartWizards(uint32_t* programOptions, uint32_t* programOptions2);
// The smart preview and the range keys go; their temporary objects are removed first.
void StopWizards();
