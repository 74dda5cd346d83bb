// The trace lines of a test, sent into a fresh log file while the capture lives.
#pragma once

#include "TestSupport.h"
#include "core/Logger.h"

#include <windows.h>

#include <chrono>
#include <string>
#include <thread>

namespace modeltest {

class TraceLogCapture {
public:
    TraceLogCapture() : m_path(m_dir.file("trace.log")) {
        CLogger* g = GetGlobalLogger();
        g->GetFileName(m_oldName, sizeof m_oldName);
        m_oldLevel = g->GetLevel();
        g->SetFileName(m_path.c_str());
        g->SetLevel(1);
    }
    ~TraceLogCapture() {
        CLogger* g = GetGlobalLogger();
        g->SetLevel(m_oldLevel);
        g->SetFileName(m_oldName[0] ? m_oldName : nullptr);
    }
    TraceLogCapture(const TraceLogCapture&) = delete;
    TraceLogCapture& operator=(const TraceLogCapture&) = delete;

    // Waits (bounded) until the log holds the text; the logger writes from its own thread.
    bool Has(const std::string& text) const {
        for (int i = 0; i < 300; ++i) {
            if (Text().find(text) != std::string::npos)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    std::string Text() const { return testsupport::ReadFileText(m_path); }

private:
    testsupport::ScopedTempDir m_dir;
    std::string m_path;
    char m_oldName[MAX_PATH + 1] = {};
    int32_t m_oldLevel = 0;
};

} // namespace modeltest
