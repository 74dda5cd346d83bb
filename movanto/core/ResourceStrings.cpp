// The program's string resources as plain characters and texts.
#include "core/TextHelpers.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

// The whole text of a string resource; false when the table has none (or it is empty).
bool LoadWhole(UINT id, std::string& out) {
    std::vector<char> buffer(1024);
    for (;;) {
        const int n = LoadStringA(nullptr, id, buffer.data(), static_cast<int>(buffer.size()));
        if (n <= 0)
            return false;
        // A result that fills the buffer may have been cut: try again with more room.
        if (static_cast<size_t>(n) + 1 < buffer.size() || buffer.size() >= (1u << 20)) {
            out.assign(buffer.data(), static_cast<size_t>(n));
            return true;
        }
        buffer.resize(buffer.size() * 4);
    }
}

// The shared holder: one per thread, so a worker's load never overwrites the characters the
// GUI thread is still using.
std::string& Holder() {
    thread_local std::string holder;
    return holder;
}

} // namespace

const char* LoadResString(UINT id) {
    return LoadResStringDefault(id, nullptr);
}

std::string LoadResText(UINT id) {
    return LoadResString(id);
}

const char* LoadResStringDefault(UINT id, const char* defaultText) {
    std::string& holder = Holder();
    std::string text;
    if (LoadWhole(id, text))
        holder.swap(text);
    else
        holder = defaultText ? defaultText : "";
    return holder.c_str();
}

void LoadResourceText(CString& out, UINT id) {
    try {
        std::string text;
        if (LoadWhole(id, text)) {
            out = text.c_str();
        } else {
            char missing[64];
            std::snprintf(missing, sizeof(missing), "RC String %u not found.", id);
            out = missing;
        }
    } catch (...) {
        // Out of memory while copying: the caller keeps an empty text.
        try {
            out.Empty();
        } catch (...) {
        }
    }
}
