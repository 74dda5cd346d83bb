// The skinned rich edit made by the control factory: its template's background colour, and the
// rich text the title code streams into it and out of it.
#include "WOXBeautyDialogDesignerListener.h"
#include "WOXControlFactory.h"
#include "WOXRichEditCtrlEx.h"

#include <afxwin.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// Hands the control the front of the string, at most cb bytes at a time, and erases what it gave,
// so the next call carries on where this one stopped. Once the string is empty n is 0, and zero
// bytes with a return of 0 tell the control that the stream has ended.
DWORD CALLBACK ReadString(DWORD_PTR cookie, LPBYTE buf, LONG cb, LONG* pcb) {
    auto* s = reinterpret_cast<std::string*>(cookie);
    const LONG n = std::min<LONG>(cb, static_cast<LONG>(s->size()));
    std::memcpy(buf, s->data(), static_cast<size_t>(n));
    s->erase(0, static_cast<size_t>(n));
    *pcb = n;
    return 0;
}

// Appends each chunk whole and reports all cb bytes as taken; the control may call it several
// times for one StreamOut.
DWORD CALLBACK WriteString(DWORD_PTR cookie, LPBYTE buf, LONG cb, LONG* pcb) {
    reinterpret_cast<std::string*>(cookie)->append(reinterpret_cast<const char*>(buf), static_cast<size_t>(cb));
    *pcb = cb;
    return 0;
}

} // namespace

TEST(WOXRichEditCtrlEx, FactoryMadeEditTakesItsTemplateAndStreamsRichText) {
    RegisterStandInControlFactories();
    WOXControlFactoryOps ops;
    ASSERT_TRUE(FindControlFactory("CWOX_RichEditCtrlEx", &ops));
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, "Static", "parent", WS_POPUP, CRect(0, 0, 400, 300), nullptr, 0));
    WOXControlDescription d;
    d.strType = "CWOX_RichEditCtrlEx";
    d.rcPlacement = RECT{10, 10, 310, 110};
    d.dwStyle = ES_MULTILINE;
    WOXRichEditTemplate t;
    t.dwOptions = WOXRE_OPT_BACKGROUNDCOLOR;
    t.crBackground = RGB(12, 34, 56);
    // The context holds only pointers to the description, the parent and the template, so all
    // three must still exist when setup runs.
    WOXControlCreateContext context;
    context.pDescription = &d;
    context.pParent = &parent;
    context.nId = 794;
    context.pTemplateRecord = &t;
    CWnd* object = ops.create();
    ASSERT_TRUE(ops.setup(object, context));
    auto* edit = dynamic_cast<CWOX_RichEditCtrlEx*>(object);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->GetBackgroundColour(), RGB(12, 34, 56));
    // The colour reached the control: setting another answers it as the old one.
    EXPECT_EQ(edit->SetBackgroundColor(FALSE, RGB(255, 255, 255)), RGB(12, 34, 56));

    std::string in = "{\\rtf1{\\fonttbl{\\f0 Arial;}}\\f0\\fs48\\b Titre\\par second\\par}";
    EDITSTREAM es{reinterpret_cast<DWORD_PTR>(&in), 0, ReadString};
    // Twelve characters are "Titre" (5), one paragraph break (1) and "second" (6); the last \par
    // adds neither a character nor a third line. The second line therefore starts at index 6.
    EXPECT_EQ(edit->StreamIn(SF_RTF, es), 12);
    EXPECT_EQ(edit->GetLineCount(), 2);
    EXPECT_EQ(edit->LineIndex(1), 6);
    CString range;
    edit->GetTextRange(0, 5, range);
    EXPECT_STREQ(range, "Titre");
    std::string out;
    EDITSTREAM os{reinterpret_cast<DWORD_PTR>(&out), 0, WriteString};
    EXPECT_GT(edit->StreamOut(SF_RTF, os), 0);
    // RTF counts font sizes in half points, so \fs48 is 24 point text.
    EXPECT_NE(out.find("\\fs48"), std::string::npos) << out;
    EXPECT_NE(out.find("Titre"), std::string::npos) << out;
    ops.destroy(object);
    parent.DestroyWindow();
}
