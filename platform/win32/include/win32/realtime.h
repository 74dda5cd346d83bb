// Real-time sections. A thread marks the stretch of work that must never wait (the audio
// callback, the feeder's mix, an effect's processing) with a RealTimeSection on its stack: it
// allocates nothing, takes no blocking lock, touches no file and no window while the section is
// open. The mark is a thread-local depth and the section's name, nothing more; the program never
// reads them. The test programs link a checker that does, and fails every such call made inside
// a section with the call's stack.
#pragma once

namespace win32 {

extern constinit thread_local unsigned tRealTimeDepth;      // open sections of this thread
extern constinit thread_local const char* tRealTimeSection; // the innermost one's name

class RealTimeSection {
public:
    explicit RealTimeSection(const char* name) noexcept : outer_(tRealTimeSection) {
        tRealTimeSection = name;
        ++tRealTimeDepth;
    }
    ~RealTimeSection() {
        --tRealTimeDepth;
        tRealTimeSection = outer_;
    }
    RealTimeSection(const RealTimeSection&) = delete;
    RealTimeSection& operator=(const RealTimeSection&) = delete;

private:
    const char* outer_;
};

// Runs one call as a real-time section of its own.
template <typename Call>
decltype(auto) RunRealTime(const char* name, Call&& call) {
    RealTimeSection section(name);
    return call();
}

} // namespace win32
