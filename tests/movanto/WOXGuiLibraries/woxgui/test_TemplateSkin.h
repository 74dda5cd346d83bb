// A skin template file written by the test into a fresh folder and loaded into a cache entry,
// with a stand-in bitmap list that hands out one object per path (so a record's bitmap tells
// which file it came from), and readers over text held in memory.
#pragma once

#include "TestSupport.h"
#include "WOXButtonTemplate.h"
#include "WOXColorFrameTemplate.h"
#include "WOXDIB.h"
#include "WOXDialogTemplate.h"
#include "WOXStaticTemplate.h"
#include "WOXTemplateCache.h"
#include "core/IniFileReader.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>

namespace templatetest {

// A real but empty bitmap, so a control that reads the record's bitmaps finds no image.
struct FakeDib : CWOX_DIB {
    explicit FakeDib(std::string p) : path(std::move(p)) {}
    std::string path;
};

inline std::map<std::string, std::unique_ptr<FakeDib>>& LoadedDibs() {
    static std::map<std::string, std::unique_ptr<FakeDib>> loaded;
    return loaded;
}

inline CWOX_DIB* LoadDib(const char* path) {
    auto& slot = LoadedDibs()[path];
    if (!slot)
        slot = std::make_unique<FakeDib>(path);
    return slot.get();
}

inline void ReleaseDib(CWOX_DIB*) {}

// The file name of the bitmap a record holds ("" for none).
inline std::string DibName(CWOX_DIB* dib) {
    if (!dib)
        return std::string();
    const std::string& path = static_cast<FakeDib*>(dib)->path;
    return path.substr(path.find_last_of('/') + 1);
}

// Every state bitmap exists, so the file loads; templates name them and dib1 to dib3.
inline const char kGeneral[] = "[general]\n"
                               "dibStandard=std.bmp\n"
                               "dibPressed=press.bmp\n"
                               "dibHilite=hilite.bmp\n"
                               "dibDisabled=disabled.bmp\n"
                               "dib1=one.bmp\n"
                               "dib2=two.bmp\n"
                               "dib3=three.bmp\n";

class SkinTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Other tests may have registered stand-in operations for these classes.
        ASSERT_TRUE(RegisterUniButtonTemplateClass());
        ASSERT_TRUE(RegisterStaticTemplateClass());
        ASSERT_TRUE(RegisterColorFrameTemplateClass());
        ASSERT_TRUE(RegisterBeautyDialogTemplateClass());
        SetTemplateDIBList(&LoadDib, &ReleaseDib);
        for (const char* name : {"std.bmp", "press.bmp", "hilite.bmp", "disabled.bmp"})
            testsupport::WriteFileText(dir.path() / name, "x");
        folder = dir.str() + "/";
    }
    void TearDown() override {
        entry.reset();
        SetTemplateDIBList(nullptr, nullptr);
        LoadedDibs().clear();
    }
    // Loads kGeneral followed by the templates.
    void Load(const std::string& templates) {
        testsupport::WriteFileText(dir.path() / "skin.ini", std::string(kGeneral) + templates);
        entry = std::make_unique<CWOXControlTemplateCacheEntry>();
        ASSERT_TRUE(entry->Load(folder.c_str(), "skin.ini"));
    }
    WOXControlTemplateEntry Entry(const char* name) const {
        return entry->GetEntryAt(entry->FindTemplateIndex(name));
    }
    template <typename Record> const Record& Rec(const char* name, const char* className) const {
        WOXControlTemplateEntry e = Entry(name);
        EXPECT_EQ(e.className, className) << name;
        static const Record none{};
        return e.record ? *static_cast<const Record*>(e.record) : none;
    }
    const WOXUniButtonTemplate& Button(const char* name) const {
        return Rec<WOXUniButtonTemplate>(name, "CWOX_UniButton");
    }
    const WOXStaticTemplate& Static(const char* name) const {
        return Rec<WOXStaticTemplate>(name, "CWOX_Static");
    }
    const WOXColorFrameTemplate& Frame(const char* name) const {
        return Rec<WOXColorFrameTemplate>(name, "CWOX_ColorFrame");
    }
    const WOXBeautyDialogTemplate& Dialog(const char* name) const {
        return Rec<WOXBeautyDialogTemplate>(name, "CWOX_BeautyDialog");
    }

    testsupport::ScopedTempDir dir;
    std::string folder;
    std::unique_ptr<CWOXControlTemplateCacheEntry> entry;
};

// A reader over text held in memory.
inline std::unique_ptr<CWOXIniFileReader> ReaderOf(const std::string& text) {
    auto reader = std::make_unique<CWOXIniFileReader>();
    reader->LoadFromBuffer(text.c_str(), static_cast<int>(text.size()));
    return reader;
}

inline bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

} // namespace templatetest
