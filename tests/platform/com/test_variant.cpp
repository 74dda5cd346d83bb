// BSTR and VARIANT values and their conversions.
#include <oleauto.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Sets only the type; the caller fills in the matching member, and for VT_BSTR must do so before
// the value is cleared.
VARIANT Make(VARTYPE vt) {
    VARIANT v;
    VariantInit(&v);
    v.vt = vt;
    return v;
}

std::string AsText(const VARIANT& source, HRESULT* result) {
    VARIANT out;
    VariantInit(&out);
    *result = VariantChangeType(&out, &source, 0, VT_BSTR);
    // The text is copied out before VariantClear frees the BSTR. A failed conversion gives an
    // empty string, so callers need the result code to tell it from a real empty text.
    std::string text = SUCCEEDED(*result) ? com::BstrToUtf8(out.bstrVal) : "";
    VariantClear(&out);
    return text;
}

TEST(Variant, BstrKeepsLengthAndText) {
    BSTR s = com::Utf8ToBstr("Stéréo 🎵");
    ASSERT_NE(s, nullptr);
    // Six letters, a space and two units for the note make 9.
    EXPECT_EQ(SysStringLen(s), 9u); // the note is a surrogate pair
    EXPECT_EQ(s[SysStringLen(s)], 0);
    EXPECT_EQ(com::BstrToUtf8(s), "Stéréo 🎵");
    const OLECHAR embedded[] = {'a', 0, 'b'};
    BSTR e = SysAllocStringLen(embedded, 3);
    // The length comes from the argument, not from a search for a zero, so the text after the
    // embedded zero is kept.
    EXPECT_EQ(SysStringLen(e), 3u);
    SysFreeString(e);
    SysFreeString(s);
    EXPECT_EQ(SysAllocString(nullptr), nullptr);
    // A null BSTR counts as an empty string, and freeing one is allowed.
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    SysFreeString(nullptr);
}

TEST(Variant, ConversionsToText) {
    struct Case {
        VARIANT value;
        HRESULT result;
        const char* text;
    };
    VARIANT i4 = Make(VT_I4);
    i4.lVal = -1;
    VARIANT i2 = Make(VT_I2);
    i2.iVal = 300;
    VARIANT r8 = Make(VT_R8);
    r8.dblVal = 0.25;
    VARIANT yes = Make(VT_BOOL);
    yes.boolVal = VARIANT_TRUE;
    VARIANT date = Make(VT_DATE);
    // The whole part counts days and the fraction is the time of day, so .5 is noon.
    date.date = 46054.5; // what python's datetime gives for 2026-02-01 12:00 since 1899-12-30
    VARIANT ui4 = Make(VT_UI4);
    // Above the signed 32-bit limit of 2147483647; read as signed it would come out as -294967296.
    ui4.ulVal = 4000000000u;
    // None of these values owns memory, so they can be copied into the table as plain structs and
    // need no VariantClear.
    const Case cases[] = {
        {i4, S_OK, "-1"},
        {i2, S_OK, "300"},
        {r8, S_OK, "0.25"},
        {yes, S_OK, "True"},
        {date, S_OK, "01.02.2026 12:00:00"},
        {ui4, S_OK, "4000000000"},
        {Make(VT_EMPTY), S_OK, ""},
        {Make(VT_NULL), DISP_E_TYPEMISMATCH, ""},
        {Make(VT_ERROR), DISP_E_TYPEMISMATCH, ""},
        {Make(99), DISP_E_BADVARTYPE, ""},
    };
    for (const Case& c : cases) {
        HRESULT hr = S_OK;
        EXPECT_EQ(AsText(c.value, &hr), c.text) << c.value.vt;
        EXPECT_EQ(hr, c.result) << c.value.vt;
    }
}

TEST(Variant, ConversionsFromTextAndInPlace) {
    VARIANT v = Make(VT_BSTR);
    v.bstrVal = com::Utf8ToBstr("42");
    VARIANT n;
    VariantInit(&n);
    ASSERT_EQ(VariantChangeType(&n, &v, 0, VT_I4), S_OK);
    EXPECT_EQ(n.vt, VT_I4);
    EXPECT_EQ(n.lVal, 42);
    // In place: the text is freed and replaced.
    ASSERT_EQ(VariantChangeType(&v, &v, 0, VT_R8), S_OK);
    EXPECT_EQ(v.vt, VT_R8);
    EXPECT_DOUBLE_EQ(v.dblVal, 42.0);
    VARIANT bad = Make(VT_BSTR);
    bad.bstrVal = com::Utf8ToBstr("4x");
    VARIANT keep = Make(VT_I4);
    keep.lVal = 7;
    // Leading digits are not enough: the whole text has to be a number. The 7 in keep shows that a
    // failed conversion leaves the destination alone.
    EXPECT_EQ(VariantChangeType(&keep, &bad, 0, VT_I4), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(keep.lVal, 7);
    VARIANT big = Make(VT_R8);
    // A valid number, but beyond the range of a 32-bit integer, hence overflow and not a type
    // mismatch.
    big.dblVal = 1e12;
    EXPECT_EQ(VariantChangeType(&keep, &big, 0, VT_I4), DISP_E_OVERFLOW);
    VARIANT copy;
    VariantInit(&copy);
    ASSERT_EQ(VariantCopy(&copy, &bad), S_OK);
    // The copy has its own string, which is why both can be cleared below.
    EXPECT_NE(copy.bstrVal, bad.bstrVal);
    EXPECT_EQ(com::BstrToUtf8(copy.bstrVal), "4x");
    for (VARIANT* p : {&v, &n, &bad, &keep, &copy})
        EXPECT_EQ(VariantClear(p), S_OK);
    EXPECT_EQ(copy.vt, VT_EMPTY);
    EXPECT_EQ(VariantChangeType(nullptr, &v, 0, VT_BSTR), E_INVALIDARG);
}

} // namespace
