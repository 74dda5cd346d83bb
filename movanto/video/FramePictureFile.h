// The arrangement's picture at a position, as the video engine renders it, written as a PNG file.
#pragma once

#include "model/Forward.h"

#include <cstdint>
#include <string>

// False with the reason in why when the arrangement has no picture size, no frame comes or the
// file cannot be written.
bool WriteArrangementFramePng(ProjektInfo* arrangement, int32_t position, const std::string& path, std::string* why);
