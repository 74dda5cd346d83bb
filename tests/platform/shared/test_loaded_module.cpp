// A module loaded with LoadLibraryA shares its host's platform: the same last error, handles,
// registry and COM class registry, because both use the one kernel library of the process.
#include <objbase.h>
#include <windows.h>

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <link.h>

#include <cstring>
#include <string>

namespace {

DEFINE_GUID(CLSID_Probe, 0x51D0C0A1, 0x7B3E, 0x4C55, 0x8F, 0x10, 0x2A, 0x3B, 0x4C, 0x5D, 0x6E, 0x7F);

// Stands in as the class object of a test. Its count starts at 1 and Release never deletes, so an
// instance can live on the stack; the pointer stays good only as long as that scope.
class Object final : public IUnknown {
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
        *object = nullptr;
        // Only IUnknown is answered. The out pointer was cleared first, so a refused query hands
        // back null and not a stale value.
        if (riid != IID_IUnknown)
            return E_NOINTERFACE;
        *object = this;
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
    STDMETHODIMP_(ULONG) Release() override { return --refs_; }
    ULONG refs_ = 1;
};

// Loads the module anew for each test and keeps it loaded while the body runs, since the function
// pointers from Get point into it.
class LoadedModule : public testing::Test {
protected:
    void SetUp() override {
        module_ = LoadLibraryA(PLATFORM_PROBE_PATH);
        ASSERT_NE(module_, nullptr) << PLATFORM_PROBE_PATH << ": " << GetLastError();
    }
    void TearDown() override {
        // googletest calls TearDown even after a fatal failure in SetUp, so the handle can still
        // be null here.
        if (module_)
            FreeLibrary(module_);
    }
    // Looks up an export and casts it to F. The cast checks nothing, so F has to match the
    // signature in probe.cpp. A missing name is a non-fatal failure that returns null, because
    // ASSERT macros need a void function; callers therefore assert on the pointers before calling
    // them.
    template <typename F> F Get(const char* name) {
        FARPROC p = GetProcAddress(module_, name);
        EXPECT_NE(p, nullptr) << name;
        return reinterpret_cast<F>(p);
    }
    HMODULE module_ = nullptr;
};

// Counts the loaded objects whose path contains the kernel library's file name, so copies loaded
// from two directories would give 2. The callback returns 0 to go on; any other value would end
// the walk early.
int KernelCopies() {
    int n = 0;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* count) {
            if (std::strstr(info->dlpi_name, "libmovanto_kernel.so"))
                ++*static_cast<int*>(count);
            return 0;
        },
        &n);
    return n;
}

} // namespace

TEST_F(LoadedModule, SharesTheKernelLibraryAndItsLastError) {
    EXPECT_EQ(KernelCopies(), 1);
    auto lastError = Get<DWORD (*)()>("ProbeLastError");
    auto fail = Get<void (*)(DWORD)>("ProbeFail");
    ASSERT_TRUE(lastError && fail);
    // Both exports are looked up before this, so nothing but the module's own getter runs between
    // setting the code and reading it.
    SetLastError(ERROR_SHARING_VIOLATION);
    EXPECT_EQ(lastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    fail(ERROR_DISK_FULL);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
}

TEST_F(LoadedModule, UsesTheHostsHandlesAndTheHostUsesItsOwn) {
    auto read = Get<DWORD (*)(HANDLE, char*, DWORD)>("ProbeRead");
    auto signal = Get<BOOL (*)(HANDLE)>("ProbeSignal");
    auto createEvent = Get<HANDLE (*)()>("ProbeCreateEvent");
    ASSERT_TRUE(read && signal && createEvent);

    testsupport::ScopedTempDir dir;
    const std::string path = dir.str() + "/content";
    testsupport::WriteFileText(path, "shared handles");
    HANDLE file =
        CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    char buffer[32] = {};
    // Six bytes of "shared handles" give "shared" and leave the pointer at offset 6. The buffer
    // was zeroed, so the text is terminated for the string compare.
    EXPECT_EQ(read(file, buffer, 6), 6u);
    EXPECT_STREQ(buffer, "shared");
    // The module's read moved the host's file pointer.
    DWORD got = 0;
    ASSERT_TRUE(ReadFile(file, buffer, 7, &got, nullptr));
    // Seven bytes from offset 6 are " handle"; a read from a separate file pointer would have
    // begun again with "shared ".
    EXPECT_EQ(std::string(buffer, got), " handle");
    CloseHandle(file);

    // Manual reset and not signalled at first, so the wait below can succeed only through the
    // module's SetEvent. The zero timeout only looks at the state.
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(event, nullptr);
    EXPECT_TRUE(signal(event));
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
    CloseHandle(event);

    // This event is created signalled by the module, so waiting on it and closing it from the host
    // checks the opposite direction.
    HANDLE own = createEvent();
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(WaitForSingleObject(own, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(CloseHandle(own));
}

TEST_F(LoadedModule, SeesTheHostsRegistryKeysAndValues) {
    auto query = Get<LONG (*)(HKEY, const char*, DWORD*)>("ProbeQueryDword");
    auto set = Get<LONG (*)(const char*, const char*, DWORD)>("ProbeSetDword");
    ASSERT_TRUE(query && set);
    HKEY key = nullptr;
    // Read access serves the value read back below, write access the one set here.
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\ProbeHost", 0, nullptr, REG_OPTION_VOLATILE,
                              KEY_READ | KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const DWORD value = 0x1234ABCD;
    ASSERT_EQ(
        RegSetValueExA(key, "Written", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value)),
        ERROR_SUCCESS);
    // The key handle is the host's: only the same registry knows it.
    DWORD seen = 0;
    // ProbeQueryDword turns any type but REG_DWORD into ERROR_INVALID_DATA, so success vouches for
    // the type as well as the lookup.
    EXPECT_EQ(query(key, "Written", &seen), ERROR_SUCCESS);
    EXPECT_EQ(seen, value);
    EXPECT_EQ(query(key, "Missing", &seen), ERROR_FILE_NOT_FOUND);

    // The module opens the key by path through a handle of its own and closes it before returning;
    // the host then reads the 77 through the handle it already held.
    ASSERT_EQ(set("Software\\ProbeHost", "FromModule", 77), ERROR_SUCCESS);
    DWORD type = 0, size = sizeof(seen);
    EXPECT_EQ(RegQueryValueExA(key, "FromModule", nullptr, &type, reinterpret_cast<BYTE*>(&seen), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(seen, 77u);
    RegCloseKey(key);
}

TEST_F(LoadedModule, FindsTheClassesTheHostRegistered) {
    auto classObject = Get<HRESULT (*)(REFCLSID, IUnknown**)>("ProbeClassObject");
    ASSERT_TRUE(classObject);
    // S_OK, and not S_FALSE, means COM was not yet initialised on this thread. The module's lookup
    // relies on this call, as it makes none itself.
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    Object object;
    DWORD cookie = 0;
    ASSERT_EQ(CoRegisterClassObject(CLSID_Probe, &object, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie),
              S_OK);
    IUnknown* found = nullptr;
    EXPECT_EQ(classObject(CLSID_Probe, &found), S_OK);
    // Caller and object share one apartment, so the very same pointer comes back and no proxy.
    EXPECT_EQ(found, &object);
    if (found)
        found->Release();
    EXPECT_EQ(CoRevokeClassObject(cookie), S_OK);
    // With the registration revoked nothing else provides this class, which shows that the earlier
    // success came from the host's registration alone.
    EXPECT_EQ(classObject(CLSID_Probe, &found), REGDB_E_CLASSNOTREG);
    CoUninitialize();
}
