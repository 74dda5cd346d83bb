// What the online benchmarks share: the loopback service, one of the test servers of
// tests/online/ started in a folder of its own (it writes the port it listens on into
// "<folder>/port"), stopped and waited for when the benchmark ends; the program set up to use it
// with the bench account; the rounds against the peer and the process's peak memory.
#pragma once

#include "SideBySide.h"

#include "core/AppServices.h"
#include "online/OrvelOxu.h"

#include <signal.h>
#include <sys/resource.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace benchsupport {

// The process's peak resident memory so far, in KiB.
inline long PeakKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Ours and the peer once each per benchmark round, taking turns at going first; the medians of
// the rounds' times.
template <typename O, typename P> InterleavedTimes MedianRounds(benchmark::State& state, O& ours, P& peer) {
    RoundPair pair{[&] { ours(); }, [&] { peer(); }};
    RunRounds(state, {&pair});
    return {pair.OursMedian(), pair.PeerMedian()};
}

// "<TMPDIR>/movanto_<name>_<pid>", made anew (empty).
inline std::filesystem::path FreshBenchRoot(const std::string& name) {
    const char* tmp = std::getenv("TMPDIR");
    const std::filesystem::path root =
        std::filesystem::path(tmp ? tmp : "/tmp") / ("movanto_" + name + "_" + std::to_string(getpid()));
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root);
    return root;
}

class LocalService {
public:
    // script: a file of tests/online/; portFolder: where it writes "port"; arguments follow the
    // script. Waits up to `waitMs` for the port.
    LocalService(const char* script, const std::filesystem::path& portFolder,
                 std::vector<std::string> arguments, int waitMs = 30000) {
        std::vector<std::string> args = {"/usr/bin/python3",
                                         std::string(MOVANTO_SOURCE_DIR "/tests/online/") + script};
        args.insert(args.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&m_server, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
            m_server = 0;
        const std::filesystem::path portFile = portFolder / "port";
        for (int waited = 0; m_server && waited < waitMs && !std::filesystem::exists(portFile); waited += 50)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::ifstream(portFile) >> m_port;
    }
    ~LocalService() {
        if (!m_server)
            return;
        kill(m_server, SIGTERM);
        int status = 0;
        waitpid(m_server, &status, 0);
    }
    LocalService(const LocalService&) = delete;
    LocalService& operator=(const LocalService&) = delete;

    // Empty when the service did not start.
    const std::string& Port() const { return m_port; }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + m_port + path; }

private:
    pid_t m_server = 0;
    std::string m_port;
};

// The bench account the album test service knows.
constexpr const char* kBenchEmail = "bench@example.org";
constexpr const char* kBenchPassword = "bench-password";
inline std::string BenchAccountArgument() {
    return std::string(kBenchEmail) + ":" + kBenchPassword;
}

// The program of "<root>/program" pointed at the service, with its own key ring, accounts and
// settings under root, answering the log-in with the bench account; undone when it ends.
class ServiceProgram {
public:
    ServiceProgram(const std::filesystem::path& root, const LocalService& service) {
        std::filesystem::create_directories(root / "program");
        std::ofstream(root / "program" / "install.cfg") << "[oxu]\nServiceURL=" << service.Url("") << "\n";
        setenv("MOVANTO_PROGRAM_DIR", (root / "program").c_str(), 1);
        setenv("MOVANTO_COMPONENT_DIR", MOVANTO_COMPONENT_FOLDER, 1);
        setenv("MOVANTO_KEYRING", (root / "keyring").c_str(), 1);
        setenv("MOVANTO_OXU_ACCOUNTS", (root / "accounts").c_str(), 1);
        CAppServices::SetSettingsFile((root / "movanto.ini").c_str());
        SetQueryUserDataHandler(&Account);
    }
    ~ServiceProgram() {
        SetQueryUserDataHandler(nullptr);
        CAppServices::SetSettingsFile("");
    }
    ServiceProgram(const ServiceProgram&) = delete;
    ServiceProgram& operator=(const ServiceProgram&) = delete;

private:
    static HRESULT Account(TWoxAccountData* data, int32_t* save, const TWoxServiceInfo*) {
        std::snprintf(data->email, sizeof data->email, "%s", kBenchEmail);
        std::snprintf(data->password, sizeof data->password, "%s", kBenchPassword);
        *save = 0;
        return S_OK;
    }
};

} // namespace benchsupport
