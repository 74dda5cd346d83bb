// Broadcast texts to the program's UTF-8: the character table chosen by the text's first bytes
// (EN 300 468 character tables: ISO 6937 by default, ISO 8859 parts, two-byte forms, UTF-8),
// after the control codes are gone (the line break 0x8A becomes a space; 0x00-0x1F and
// 0x7F-0x9F are removed).
#pragma once

#include <afx.h>

#include <string>

CString DvbTextToUtf8(const std::string& broadcast);
