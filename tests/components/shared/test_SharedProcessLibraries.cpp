// The components the program loads take the platform's image library and the core services from
// the process, not copies of their own: what the program sets (the image kernels' level, the image
// functions' error state, the message services) is what the component's code sees.
#include "core/AppServices.h"
#include "imaging/ImageKernels.h"
#include "imaging/RuviIpl.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>

namespace {

// A component loaded as the program loads it.
class Module {
public:
    explicit Module(const std::string& path) : handle_(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
        if (!handle_)
            error_ = dlerror();
    }
    ~Module() {
        if (handle_)
            dlclose(handle_);
    }
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;

    void* handle() const { return handle_; }
    const std::string& error() const { return error_; }

    // The definition the component's code reaches for the program's function f: what its own
    // scope (the module, then the libraries it depends on) resolves f's name to; null when the
    // name is not found there.
    template <class F> F AsSeenBy(F f) const {
        Dl_info info{};
        if (!handle_ || !dladdr(reinterpret_cast<void*>(f), &info) || !info.dli_sname)
            return nullptr;
        return reinterpret_cast<F>(dlsym(handle_, info.dli_sname));
    }

private:
    void* handle_;
    std::string error_;
};

int g_asked = 0;
int CountQuestion(const char*, UINT, UINT, UINT) {
    ++g_asked;
    return 42;
}

TEST(SharedProcessLibraries, TheJpeg2000EngineSeesTheProgramsKernelLevelAndErrorState) {
    Module jpx(std::string(COMPONENT_DIR) + "/WoxJpx.dll");
    ASSERT_NE(jpx.handle(), nullptr) << jpx.error();
    auto level = jpx.AsSeenBy(&ImageKernelLevel);
    auto status = jpx.AsSeenBy(&iplGetErrStatus);
    auto setStatus = jpx.AsSeenBy(&iplSetErrStatus);
    ASSERT_NE(level, nullptr);
    ASSERT_NE(status, nullptr);
    ASSERT_NE(setStatus, nullptr);
    EXPECT_EQ(level, &ImageKernelLevel);

    const TImageKernelLevel before = ImageKernelLevel();
    SetImageKernelLevel(TImageKernelLevel::Plain);
    EXPECT_EQ(level(), TImageKernelLevel::Plain);
    SetImageKernelLevel(SupportedImageKernelLevel());
    EXPECT_EQ(level(), SupportedImageKernelLevel());
    SetImageKernelLevel(before);

    iplSetErrStatus(IPL_StsBadArg);
    EXPECT_EQ(status(), IPL_StsBadArg);
    setStatus(IPL_StsOk); // the component clears it: the program sees that too
    EXPECT_EQ(iplGetErrStatus(), IPL_StsOk);
}

TEST(SharedProcessLibraries, TheMp3UtilitySeesTheProgramsMessageServices) {
    Module mp3(std::string(COMPONENT_DIR) + "/mp3util.DLL");
    ASSERT_NE(mp3.handle(), nullptr) << mp3.error();
    auto ask = mp3.AsSeenBy(&AskQuestion);
    ASSERT_NE(ask, nullptr);
    EXPECT_EQ(ask, &AskQuestion);

    TMessageServices services{};
    services.askQuestion = &CountQuestion;
    SetMessageServices(&services);
    g_asked = 0;
    EXPECT_EQ(ask("Continuer ?", 1, 2, 0), 42);
    EXPECT_EQ(g_asked, 1);
    SetMessageServices(nullptr);
}

} // namespace
