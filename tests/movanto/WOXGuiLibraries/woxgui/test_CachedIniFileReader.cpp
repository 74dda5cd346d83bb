// Description readers shared by path.
#include "TestSupport.h"
#include "WOXCachedIniFileReader.h"

#include <gtest/gtest.h>

namespace {

// Follows one path through the shared readers. With the second argument true an existing file is
// loaded and later lookups return the same pointer; with false a reader must already be held. The
// release comes last because it empties the cache.
TEST(CachedIniFileReader, OneReaderPerPathLoadedOnFirstUse) {
    testsupport::ScopedTempDir dir;
    const std::string path = dir.file("bar.ini");
    EXPECT_EQ(GetCachedIniFileReader(path.c_str(), true), nullptr); // not there yet: not cached
    testsupport::WriteFileText(path, "[TREE]\nkey=value\n");
    // The file exists by now, so null here shows that false does not load it.
    EXPECT_EQ(GetCachedIniFileReader(path.c_str(), false), nullptr);
    CWOXIniFileReader* reader = GetCachedIniFileReader(path.c_str(), true);
    ASSERT_NE(reader, nullptr);
    char value[32] = {};
    reader->GetString("TREE", "key", "", value, sizeof value);
    EXPECT_STREQ(value, "value");
    EXPECT_EQ(GetCachedIniFileReader(path.c_str(), false), reader);
    EXPECT_EQ(GetCachedIniFileReader(path.c_str(), true), reader);
    EXPECT_EQ(GetCachedIniFileReader(nullptr, true), nullptr);
    EXPECT_EQ(GetCachedIniFileReader("", true), nullptr);
    ReleaseCachedIniFileReaders();
    EXPECT_EQ(GetCachedIniFileReader(path.c_str(), false), nullptr);
}

} // namespace
