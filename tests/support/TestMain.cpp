// Test main: every test program runs in its own sandbox, so that the registry store, the
// configuration folders and the logs it writes never touch the real user's files.
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace testsupport {
std::filesystem::path& SandboxStorage();
}

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    char pattern[] = "/tmp/movanto-test-XXXXXX";
    const char* dir = mkdtemp(pattern);
    if (!dir)
        return 2;
    fs::path sandbox = dir;
    testsupport::SandboxStorage() = sandbox;
    for (const char* sub : {"home", "config", "data", "cache", "runtime", "state"})
        fs::create_directories(sandbox / sub);
    setenv("HOME", (sandbox / "home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (sandbox / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (sandbox / "data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (sandbox / "cache").c_str(), 1);
    setenv("XDG_STATE_HOME", (sandbox / "state").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (sandbox / "runtime").c_str(), 1);
    setenv("MOVANTO_HEADLESS", "1", 1);
    // The checks' Python helpers load numpy, whose BLAS would start a thread per core in every one
    // of them: with the suite's parallel tests that exhausts the machine. One thread serves them.
    setenv("OPENBLAS_NUM_THREADS", "1", 0);
    // The shared (machine-wide) store goes below the sandbox too.
    setenv("MOVANTO_SHARED_DIR", (sandbox / "shared").c_str(), 1);

    ::testing::InitGoogleTest(&argc, argv);
    int rc = RUN_ALL_TESTS();
    std::error_code ec;
    if (!std::getenv("MOVANTO_KEEP_SANDBOX"))
        fs::remove_all(sandbox, ec);
    return rc;
}
