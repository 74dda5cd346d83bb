// The configured working folders by kind: the kinds that exist, a buffer too small, flags.
#include "core/ProgramPaths.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(ConfiguredDirectory, KindsBuffersAndTheRememberedFolder) {
    for (int kind : {CONFIGURED_DIR_PROJECTS, CONFIGURED_DIR_TV, CONFIGURED_DIR_HD, CONFIGURED_DIR_EXPORT}) {
        const std::string folder = "/data/kind" + std::to_string(kind) + "/";
        ASSERT_EQ(SetConfiguredDirectory(kind, nullptr, folder.c_str(), 0), S_OK) << kind;
        char buffer[MAX_PATH];
        ASSERT_EQ(GetConfiguredDirectory(kind, nullptr, buffer, MAX_PATH, 0), S_OK) << kind;
        EXPECT_EQ(folder, buffer);
    }
    char buffer[8];
    std::memset(buffer, 'x', sizeof buffer);
    for (int kind : {0, 2, 8, -1})
        EXPECT_EQ(GetConfiguredDirectory(kind, nullptr, buffer, sizeof buffer, 0), E_INVALIDARG) << kind;
    EXPECT_EQ(buffer[0], '\0'); // cleared before the kind is checked
    // Too small: refused, the buffer cleared; with flag 2 it keeps what it held.
    EXPECT_EQ(GetConfiguredDirectory(CONFIGURED_DIR_HD, nullptr, buffer, sizeof buffer, 0), E_INVALIDARG);
    std::memcpy(buffer, "kept", 5);
    EXPECT_EQ(
        GetConfiguredDirectory(CONFIGURED_DIR_HD, nullptr, buffer, sizeof buffer, CONFIGURED_DIR_KEEP_BUFFER),
        E_INVALIDARG);
    EXPECT_STREQ(buffer, "kept");
    EXPECT_EQ(GetConfiguredDirectory(CONFIGURED_DIR_HD, nullptr, nullptr, 10, 0), E_INVALIDARG);
    EXPECT_EQ(SetConfiguredDirectory(CONFIGURED_DIR_HD, nullptr, nullptr, 0), E_INVALIDARG);

    char big[MAX_PATH];
    ASSERT_EQ(
        GetConfiguredDirectory(CONFIGURED_DIR_PROJECTS, nullptr, big, MAX_PATH, CONFIGURED_DIR_REMEMBER),
        S_OK);
    EXPECT_STREQ(GetRememberedProjectDirectory(), "/data/kind1/");
    SetConfiguredDirectory(CONFIGURED_DIR_PROJECTS, nullptr, "/other/", CONFIGURED_DIR_REMEMBER);
    EXPECT_STREQ(GetRememberedProjectDirectory(), "");
    // A path of 260 characters or more is refused, never cut.
    const std::string longPath(MAX_PATH, 'p');
    EXPECT_EQ(SetConfiguredDirectory(CONFIGURED_DIR_EXPORT, nullptr, longPath.c_str(), 0), E_INVALIDARG);
    ASSERT_EQ(GetConfiguredDirectory(CONFIGURED_DIR_EXPORT, nullptr, big, MAX_PATH, 0), S_OK);
    EXPECT_STREQ(big, "/data/kind7/");
}

} // namespace
