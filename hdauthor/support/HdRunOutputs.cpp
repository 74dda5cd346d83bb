#include "support/HdRunOutputs.h"

#include <windows.h>

namespace hdauthor {

namespace {
thread_local HdRunOutputs* t_outputs = nullptr;
} // namespace

HdRunOutputs::HdRunOutputs() {
    if (!t_outputs) {
        t_outputs = this;
        installed_ = true;
    }
}

HdRunOutputs::~HdRunOutputs() {
    if (!installed_)
        return;
    t_outputs = nullptr;
    if (kept_)
        return;
    for (auto it = made_.rbegin(); it != made_.rend(); ++it) {
        if (it->folder)
            RemoveDirectoryA(it->path.c_str()); // only when empty: what others put there stays
        else
            DeleteFileA(it->path.c_str());
    }
}

void NoteRunOutput(const char* path, bool folder) {
    if (!t_outputs || !path || !*path)
        return;
    try {
        t_outputs->made_.push_back({path, folder});
    } catch (...) {
        // Without memory for the note the file stays behind; the run fails on its own.
    }
}

bool RunOutputsNoted() {
    return t_outputs != nullptr;
}

} // namespace hdauthor
