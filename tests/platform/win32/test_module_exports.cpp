// A shared object's exported names read from its file: shared objects made by the C compiler,
// with and without the name, and files that only look like one. Reading runs none of the file's
// code: a constructor that would leave a mark never does.
#include "win32/sysinfo.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

class ModuleExports : public ::testing::Test {
protected:
    // Compiles C source into a shared object; false when no compiler answers.
    bool Build(const std::string& name, const std::string& source) {
        const std::string c = dir.file(name + ".c");
        std::ofstream(c) << source;
        return testsupport::RunCommand("cc -shared -fPIC -o '" + dir.file(name) + "' '" + c + "'") == 0;
    }
    testsupport::ScopedTempDir dir;
};

TEST_F(ModuleExports, NamesAreFoundInTheFileWithoutRunningIt) {
    const std::string mark = dir.file("ran");
    ASSERT_TRUE(
        Build("effect.VXX", "#include <stdio.h>\n"
                            "__attribute__((constructor)) static void run(void) { fopen(\"" +
                                mark +
                                "\", \"w\"); }\n"
                                "int xEffect(void) { return 1; }\n"
                                "int other = 3;\n"
                                "__attribute__((visibility(\"hidden\"))) int secret(void) { return 2; }\n"
                                "static int local(void) { return 4; }\n"
                                "int use(void) { return local(); }\n"));
    const std::string path = dir.file("effect.VXX");
    const struct {
        const char* name;
        bool found;
    } cases[] = {{"xEffect", true},   {"other", true},   {"use", true},
                 {"secret", false},   {"local", false},  {"xEffec", false},
                 {"xEffectX", false}, {"printf", false}, {"", false}};
    for (const auto& c : cases)
        EXPECT_EQ(win32::ModuleFileExports(path.c_str(), c.name), c.found) << c.name;
    EXPECT_FALSE(std::filesystem::exists(mark));
    EXPECT_FALSE(win32::ModuleFileExports(nullptr, "xEffect"));
    EXPECT_FALSE(win32::ModuleFileExports(dir.file("missing.VXX").c_str(), "xEffect"));
}

TEST_F(ModuleExports, FilesThatOnlyLookLikeASharedObjectAreRefused) {
    ASSERT_TRUE(Build("lib.so", "int xEffect(void) { return 1; }\n"));
    std::ifstream in(dir.file("lib.so"), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    ASSERT_GT(bytes.size(), 64u);
    auto write = [&](const std::string& name, std::string content) {
        std::ofstream(dir.file(name), std::ios::binary) << content;
        return dir.file(name);
    };
    // Cut at every eighth of the file, the section table moved past the end, and a text file.
    for (size_t part = 1; part < 8; ++part)
        EXPECT_FALSE(win32::ModuleFileExports(
            write("cut.so", bytes.substr(0, bytes.size() * part / 8)).c_str(), "xEffect"))
            << part;
    std::string moved = bytes;
    const uint64_t far = uint64_t(1) << 40;
    std::memcpy(&moved[0x28], &far, sizeof far); // e_shoff
    EXPECT_FALSE(win32::ModuleFileExports(write("moved.so", moved).c_str(), "xEffect"));
    EXPECT_FALSE(win32::ModuleFileExports(write("text.VXX", "xEffect xEffect xEffect").c_str(), "xEffect"));
    EXPECT_TRUE(win32::ModuleFileExports(write("whole.so", bytes).c_str(), "xEffect"));
}

} // namespace
