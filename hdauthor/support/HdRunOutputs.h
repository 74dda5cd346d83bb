// The files and folders one run of a disc writer makes, so that a run that fails takes them away
// again. While a scope lives on a thread, the support layer notes there every file it creates or
// truncates for writing, every copy target and every folder it creates; a scope that is not kept
// removes them when it ends (files first, last made first; a folder only when it is empty), so a
// failed run leaves the output folder as it found it, except that a file it had begun to overwrite
// is gone rather than left half written. Files only read or changed in place (the titles' links),
// appended to (the log file) or that existed as folders are not noted. Without a scope nothing is
// noted; a scope opened inside another one leaves the decision to the outer one.
#pragma once

#include <string>
#include <vector>

namespace hdauthor {

class HdRunOutputs {
public:
    HdRunOutputs();
    ~HdRunOutputs();
    HdRunOutputs(const HdRunOutputs&) = delete;
    HdRunOutputs& operator=(const HdRunOutputs&) = delete;

    // The run succeeded: what it made stays.
    void Keep() { kept_ = true; }

private:
    friend void NoteRunOutput(const char* path, bool folder);
    struct Made {
        std::string path;
        bool folder = false;
    };
    std::vector<Made> made_;
    bool installed_ = false;
    bool kept_ = false;
};

// Called by the support layer for each file or folder it made (nothing without a scope).
void NoteRunOutput(const char* path, bool folder);
// True while a scope collects on this thread.
bool RunOutputsNoted();

} // namespace hdauthor
