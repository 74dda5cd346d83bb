// GUIDs: comparison, text forms and CoCreateGuid.
#include <objbase.h>

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

DEFINE_GUID(CLSID_Sample, 0x16E00D9A, 0x89AF, 0x4A95, 0xBD, 0x86, 0x1D, 0xFB, 0x9D, 0x9F, 0xCA, 0x7D);
const char kSampleText[] = "{16E00D9A-89AF-4A95-BD86-1DFB9D9FCA7D}";

// Widens byte by byte, which is right for ASCII text such as GUID strings but would not decode
// UTF-8.
std::u16string Wide(const std::string& s) {
    return std::u16string(s.begin(), s.end());
}

TEST(Guid, ComparisonAndWellKnownIds) {
    // Being a static_assert, this also requires the comparison to work at compile time.
    static_assert(IsEqualGUID(CLSID_Sample, CLSID_Sample));
    EXPECT_FALSE(IsEqualIID(IID_IUnknown, IID_IClassFactory));
    EXPECT_EQ(com::GuidToString(IID_IUnknown), "{00000000-0000-0000-C000-000000000046}");
    EXPECT_EQ(com::GuidToString(IID_IClassFactory), "{00000001-0000-0000-C000-000000000046}");
    // Data1 decides here, 0 against 1. Checking both directions shows a strict order, which
    // ordered containers need from their comparison.
    EXPECT_TRUE(com::GuidLess()(IID_IUnknown, IID_IClassFactory));
    EXPECT_FALSE(com::GuidLess()(IID_IClassFactory, IID_IUnknown));
}

TEST(Guid, TextFormsRoundTrip) {
    EXPECT_EQ(com::GuidToString(CLSID_Sample), kSampleText);
    OLECHAR wide[39];
    // The result counts the terminator: 36 digits and dashes, 2 braces and the zero make 39.
    EXPECT_EQ(StringFromGUID2(CLSID_Sample, wide, 39), 39);
    EXPECT_EQ(std::u16string(wide), Wide(kSampleText));
    // One character too few gives 0 rather than a cut text.
    EXPECT_EQ(StringFromGUID2(CLSID_Sample, wide, 38), 0);

    LPOLESTR allocated = nullptr;
    ASSERT_EQ(StringFromCLSID(CLSID_Sample, &allocated), S_OK);
    EXPECT_EQ(std::u16string(allocated), Wide(kSampleText));
    // StringFromCLSID allocates the text with the task allocator, so the caller frees it with
    // CoTaskMemFree.
    CoTaskMemFree(allocated);

    CLSID parsed{};
    std::u16string lower = Wide("{16e00d9a-89af-4a95-bd86-1dfb9d9fca7d}");
    EXPECT_EQ(CLSIDFromString(lower.c_str(), &parsed), S_OK);
    EXPECT_TRUE(IsEqualCLSID(parsed, CLSID_Sample));
    GUID narrow{};
    EXPECT_TRUE(com::GuidFromString(kSampleText, &narrow));
    EXPECT_EQ(narrow, CLSID_Sample);
    // Null text is accepted and means the null GUID; parsed still held CLSID_Sample, so the next
    // check shows it was overwritten.
    EXPECT_EQ(CLSIDFromString(nullptr, &parsed), S_OK);
    EXPECT_EQ(parsed, CLSID_NULL);
}

TEST(Guid, MalformedTextIsRefused) {
    const char* bad[] = {
        "16E00D9A-89AF-4A95-BD86-1DFB9D9FCA7D",    // no braces
        "{16E00D9A-89AF-4A95-BD86-1DFB9D9FCA7}",   // short
        "{16E00D9A-89AF-4A95-BD86-1DFB9D9FCA7D}x", // trailing
        "{16E00D9A_89AF-4A95-BD86-1DFB9D9FCA7D}",  // separator
        "{16E00D9G-89AF-4A95-BD86-1DFB9D9FCA7D}",  // not hex
        "{+6E00D9A-89AF-4A95-BD86-1DFB9D9FCA7D}",  // sign
        "",
    };
    for (const char* text : bad) {
        // Starts from a known value so that the last check in the loop can show that no refused
        // parse wrote to it.
        GUID g = CLSID_Sample;
        std::u16string w = Wide(text);
        EXPECT_EQ(CLSIDFromString(w.c_str(), &g), CO_E_CLASSSTRING) << text;
        // The same bad text gives a different error code here than from CLSIDFromString.
        EXPECT_EQ(IIDFromString(w.c_str(), &g), CO_E_IIDSTRING) << text;
        EXPECT_FALSE(com::GuidFromString(text, &g)) << text;
        EXPECT_EQ(g, CLSID_Sample) << text;
    }
    // Null text alone is fine, as the round-trip test shows; it is the missing output that is
    // refused.
    EXPECT_EQ(CLSIDFromString(nullptr, nullptr), E_INVALIDARG);
}

TEST(Guid, CreatedGuidsAreRandomVersion4) {
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        GUID g;
        ASSERT_EQ(CoCreateGuid(&g), S_OK);
        // The top four bits of Data3 hold the version: 0x4A95 >> 12 is 4.
        EXPECT_EQ(g.Data3 >> 12, 4);
        // The top two bits of this byte hold the variant and must be 10: 0xBD & 0xC0 is 0x80.
        EXPECT_EQ(g.Data4[0] & 0xC0, 0x80);
        seen.insert(com::GuidToString(g));
    }
    EXPECT_EQ(seen.size(), 200u);
    EXPECT_EQ(CoCreateGuid(nullptr), E_INVALIDARG);
}

TEST(TaskMemory, AllocReallocFree) {
    void* p = CoTaskMemAlloc(0);
    // A block of zero bytes is still a real block, with a pointer that can be resized or freed.
    EXPECT_NE(p, nullptr);
    p = CoTaskMemRealloc(p, 64);
    ASSERT_NE(p, nullptr);
    static_cast<char*>(p)[63] = 1;
    // Null here reports the release, not a failure, so p must not be used or freed again.
    EXPECT_EQ(CoTaskMemRealloc(p, 0), nullptr); // frees
    CoTaskMemFree(nullptr);
}

} // namespace
