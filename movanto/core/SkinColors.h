// The common colour table of the skin, which drawing code outside the GUI library asks for.
#pragma once

#include <cstddef>
#include <cstdint>

// The colour (COLORREF) of `entry`, -1 when the skin defines none (no skin has set a table yet,
// or the entry lies beyond it). The skin loader sets the table.
int32_t GetCommonSkinColor(int32_t entry);
void SetCommonSkinColors(const int32_t* colors, size_t count);
