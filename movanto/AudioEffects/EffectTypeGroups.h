// Effect type groups: a code in a search or a default configuration stands for a range of type
// ids, or for exactly its own id.
#pragma once

#include <cstdint>

bool MatchesEffectType(int32_t typeId, int32_t code);
