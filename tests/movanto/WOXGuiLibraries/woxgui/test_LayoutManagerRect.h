// Rectangles as text for the layout manager tests: comparable and readable in failure messages.
#pragma once

#include <windows.h>

#include <string>

inline std::string RectText(const RECT& r) {
    return "{" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom) + "}";
}
