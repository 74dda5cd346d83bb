// The module loader: the host hand-over of direct and pooled loads, the pool's life and its
// failures, over probe modules that record their WOXSetHost and DllGetClassObject calls.
#include "Formate/import/ImportModules.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

DEFINE_GUID(IID_ProbePlugIn, 0xABE74954, 0x06A8, 0x4516, 0xB2, 0x7F, 0x2C, 0x94, 0x2A, 0x0D, 0xCE, 0x1E);

struct FakeHost final : public IUnknown {
    STDMETHODIMP QueryInterface(REFIID, void** object) override {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
};

// The probe's record of calls, one line each, read from the file the probes append to.
class ProbeLog {
public:
    ProbeLog() : path_(dir_.file("calls.txt")) { setenv("IMPORT_PROBE_LOG", path_.c_str(), 1); }
    ~ProbeLog() { unsetenv("IMPORT_PROBE_LOG"); }
    std::vector<std::string> Lines() const {
        std::vector<std::string> lines;
        std::ifstream in(path_);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
    std::string dir(const char* name) const { return dir_.file(name); }

private:
    testsupport::ScopedTempDir dir_;
    std::string path_;
};

std::string HostLine(IUnknown* host) {
    char line[64];
    std::snprintf(line, sizeof line, "host %p 0", static_cast<void*>(host));
    return line;
}

HRESULT Create(const std::string& path, uint32_t flags, void** object) {
    return CreateInstanceFromModuleDll(path.c_str(), GUID_NULL, IID_ProbePlugIn, object, flags | MODULE_DLL_FULL_PATH,
                                       nullptr);
}

void ReleaseObject(void* object) {
    if (object)
        static_cast<IUnknown*>(object)->Release();
}

} // namespace

TEST(ModulePool, PooledModuleIsLoadedAndGivenTheHostOnceUntilShutdown) {
    ProbeLog log;
    FakeHost host;
    SetImportModuleHost(&host);
    // A second path to the same file that differs in letter case is an entry of its own.
    const std::string upper = log.dir("PROBE.so");
    std::filesystem::create_symlink(IMPORT_PROBE_RECORDS, upper);

    for (int i = 0; i < 2; ++i) {
        void* object = nullptr;
        ASSERT_EQ(Create(IMPORT_PROBE_RECORDS, MODULE_DLL_POOLED | MODULE_DLL_SET_HOST, &object), S_OK);
        ASSERT_NE(object, nullptr);
        ReleaseObject(object);
    }
    EXPECT_EQ(CountSharedModules(), 1u);
    void* object = nullptr;
    ASSERT_EQ(Create(upper, MODULE_DLL_POOLED | MODULE_DLL_SET_HOST, &object), S_OK);
    ReleaseObject(object);
    EXPECT_EQ(CountSharedModules(), 2u);
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{HostLine(&host), "class", "class", HostLine(&host), "class"}));

    // Shutdown takes the host back from every entry before freeing it; the closed pool loads nothing.
    EXPECT_EQ(DllPoolShutdown(), S_OK);
    EXPECT_EQ(CountSharedModules(), 0u);
    const auto afterShutdown = log.Lines();
    ASSERT_EQ(afterShutdown.size(), 7u);
    EXPECT_EQ(afterShutdown[5], HostLine(nullptr));
    EXPECT_EQ(afterShutdown[6], HostLine(nullptr));

    object = reinterpret_cast<void*>(1);
    EXPECT_EQ(Create(IMPORT_PROBE_RECORDS, MODULE_DLL_POOLED | MODULE_DLL_SET_HOST, &object), E_FAIL);
    EXPECT_EQ(object, nullptr);
    HMODULE module = reinterpret_cast<HMODULE>(1);
    EXPECT_EQ(DllPoolLoad(IMPORT_PROBE_RECORDS, &module, 0), E_FAIL);
    EXPECT_EQ(module, nullptr);
    EXPECT_EQ(log.Lines().size(), 7u);
    EXPECT_EQ(DllPoolShutdown(), S_OK);
    SetImportModuleHost(nullptr);
}

TEST(ModulePool, DirectLoadHandsTheHostOverAndKeepsIt) {
    ProbeLog log;
    FakeHost host;
    SetImportModuleHost(&host);
    void* object = nullptr;
    ASSERT_EQ(Create(IMPORT_PROBE_RECORDS, 0, &object), S_OK);
    ReleaseObject(object);
    // Without the host flag the pool does not hand the host over, nor take it back.
    ASSERT_EQ(Create(IMPORT_PROBE_RECORDS, MODULE_DLL_POOLED, &object), S_OK);
    ReleaseObject(object);
    EXPECT_EQ(DllPoolShutdown(), S_OK);
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{HostLine(&host), "class", "class"}));
    SetImportModuleHost(nullptr);
}

TEST(ModulePool, ModulesThatCannotServeFailCleanly) {
    ProbeLog log;
    struct Case {
        const char* path;
        uint32_t flags;
        HRESULT answer;
    };
    const Case cases[] = {
        // A class factory call that succeeds without a factory is a failure, direct or pooled.
        {IMPORT_PROBE_NULL_FACTORY, 0, E_FAIL},
        {IMPORT_PROBE_NULL_FACTORY, MODULE_DLL_POOLED | MODULE_DLL_SET_HOST, E_FAIL},
        {"/nonexistent/probe.so", MODULE_DLL_POOLED | MODULE_DLL_SET_HOST, E_FAIL},
        // A pooled module without WOXSetHost is still used.
        {IMPORT_PROBE_NO_SET_HOST, MODULE_DLL_POOLED | MODULE_DLL_SET_HOST, S_OK},
    };
    for (const Case& k : cases) {
        void* object = reinterpret_cast<void*>(1);
        EXPECT_EQ(Create(k.path, k.flags, &object), k.answer) << k.path;
        EXPECT_EQ(object != nullptr, k.answer == S_OK) << k.path;
        if (k.answer == S_OK)
            ReleaseObject(object);
    }
    // Loading the same module for another entry reports the missing export.
    HMODULE module = nullptr;
    const std::string other = log.dir("noset.so");
    std::filesystem::create_symlink(IMPORT_PROBE_NO_SET_HOST, other);
    EXPECT_EQ(DllPoolLoad(other.c_str(), &module, DLL_POOL_ENTRY_HOST_SET), S_FALSE);
    EXPECT_NE(module, nullptr);
    EXPECT_EQ(DllPoolLoad("", &module, 0), E_INVALIDARG);
    EXPECT_EQ(DllPoolSetHost(nullptr, "x"), E_FAIL);
    EXPECT_EQ(DllPoolClearHost(nullptr), E_FAIL);
    EXPECT_EQ(DllPoolFree("x", DllPoolEntry{}), E_FAIL);
    void* object = reinterpret_cast<void*>(1);
    EXPECT_EQ(CreateInstanceFromModuleDll(nullptr, GUID_NULL, IID_ProbePlugIn, &object, 0, nullptr), E_POINTER);
    EXPECT_EQ(DllPoolShutdown(), S_OK);
}

TEST(ModulePool, AiffNamesByExtension) {
    const std::pair<const char*, bool> cases[] = {
        {"/m/a.AIF", true},   {"/m/a.aiff", true},  {"/m/a.AiFf", true},     {"/m/a.aifc", false},
        {"/m/aif", false},    {"/m.aif/x", false},  {"/m/a.wav.aif", true},  {"", false},
    };
    for (const auto& [path, expected] : cases)
        EXPECT_EQ(IsAiffFileName(path), expected) << path;
    EXPECT_FALSE(IsAiffFileName(nullptr));
}

TEST(ModulePool, EveryModuleExportsTheHostAndClassEntries) {
    std::string files = MODULE_FILES;
    size_t start = 0;
    while (start <= files.size()) {
        const size_t end = std::min(files.find('|', start), files.size());
        const std::string file = files.substr(start, end - start);
        start = end + 1;
        std::string out;
        ASSERT_EQ(testsupport::RunCommand("nm -D --defined-only '" + file + "'", &out), 0) << file;
        for (const char* symbol : {" WOXSetHost", " DllGetClassObject"})
            EXPECT_NE(out.find(std::string(symbol) + "\n"), std::string::npos) << file << symbol;
    }
}
