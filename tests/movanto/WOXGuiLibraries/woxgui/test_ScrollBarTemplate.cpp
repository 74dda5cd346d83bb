// Scroll-bar templates and the template references composed controls keep: parts read behind
// their option bits, references that carry their record's class, missing parts unresolved.
#include "WOXScrollBarTemplate.h"

#include "WOXButtonTemplate.h"
#include "WOXColorPickerTemplate.h"
#include "WOXComboBoxTemplate.h"
#include "WOXEditTemplate.h"
#include "WOXFaderTemplate.h"
#include "WOXKnobTemplate.h"
#include "WOXListTemplate.h"
#include "WOXMeterTemplate.h"
#include "WOXStaticTemplate.h"
#include "WOXStringAndIntTable.h"
#include "test_TemplateSkin.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using templatetest::SameRect;

namespace {

// Adds the scroll bar and fader readers to whatever SkinTest sets up. Each test loads a skin text
// and then checks the entries and records made from it.
class ScrollBarTemplate : public templatetest::SkinTest {
protected:
    // The base set-up runs first and the two registrations follow, so they are in place before a
    // test calls Load. A failed ASSERT here makes gtest skip the test body.
    void SetUp() override {
        SkinTest::SetUp();
        ASSERT_TRUE(RegisterScrollBarTemplateClass());
        ASSERT_TRUE(RegisterFaderTemplateClass());
    }
    // Gives the named section's record typed as a scroll bar. It is also used on entries whose
    // resolved flag is false, because such an entry still holds a readable record.
    const WOXScrollBarTemplate& Bar(const char* name) const {
        return Rec<WOXScrollBarTemplate>(name, "CWOX_ScrollBar");
    }
};

// Part templates of three different classes, put in front of the bar sections so that the names
// are already known when a bar refers to them. The radio flag on "less" is a marker: finding it
// through a reference proves that the button's own data was reached.
constexpr char kParts[] = "[less]\n"
                          "controlClass=CWOX_UniButton\n"
                          "flags=WOXB_RADIO\n"
                          "[thumb]\n"
                          "controlClass=CWOX_Fader\n"
                          "[label]\n"
                          "controlClass=CWOX_Static\n";

TEST_F(ScrollBarTemplate, PartsReferToTheirTemplatesWithTheirClass) {
    // buttonMore names a section that exists, so its empty reference below can come only from the
    // option bit left out of the options line. staticLess has no bit of its own in that line
    // either, yet it is read, because WOXSB_OPT_STATICMORE covers both statics.
    Load(std::string(kParts) +
         "[bar]\n"
         "controlClass=CWOX_ScrollBar\n"
         "options=WOXSB_OPT_INIT|WOXSB_OPT_BUTTONLESS|WOXSB_OPT_FADERSCROLL|WOXSB_OPT_STATICMORE\n"
         "flags=WOXSB_FLAG_VERTICAL|WOXSB_FLAG_USEWOXCONTROLS\n"
         "buttonLess.template=less\n"
         "buttonLess.offset=0,0,16,16\n"
         "buttonLess.style=WS_CHILD|WS_VISIBLE\n"
         "buttonLess.exstyle=WS_EX_TRANSPARENT\n"
         "buttonMore.template=less\n"
         "faderScroll.template=thumb\n"
         "staticLess.template=label\n"
         "staticMore.template=label\n");
    EXPECT_TRUE(Entry("bar").resolved);
    const WOXScrollBarTemplate& bar = Bar("bar");
    // The two flag names from the skin text, combined into one word.
    EXPECT_EQ(bar.dwFlags, 0x11u);
    const WOXTemplatePart& less = bar.parts[WOXSB_PART_BUTTONLESS];
    // The reference holds the address of the entry's own record and not a copy, so it is good only
    // as long as that record lives.
    EXPECT_EQ(less.tmpl.pRecord, Entry("less").record);
    EXPECT_EQ(less.tmpl.className, "CWOX_UniButton");
    // As checks the class name before it casts and gives null on a mismatch. The ASSERT guards the
    // dereference on the next line.
    ASSERT_NE(less.tmpl.As<WOXUniButtonTemplate>("CWOX_UniButton"), nullptr);
    // This value comes from flags=WOXB_RADIO in [less].
    EXPECT_EQ(less.tmpl.As<WOXUniButtonTemplate>("CWOX_UniButton")->dwFlags, 0x10u);
    EXPECT_EQ(less.tmpl.As<WOXFaderTemplate>("CWOX_Fader"), nullptr); // never as another class
    EXPECT_TRUE(SameRect(less.rcOffset, RECT{0, 0, 16, 16}));
    EXPECT_EQ(less.dwStyle, static_cast<DWORD>(WS_CHILD | WS_VISIBLE));
    EXPECT_EQ(less.dwExStyle, static_cast<DWORD>(WS_EX_TRANSPARENT));
    EXPECT_FALSE(bar.parts[WOXSB_PART_BUTTONMORE].tmpl.IsSet()); // its option is not set
    EXPECT_EQ(bar.parts[WOXSB_PART_FADERSCROLL].tmpl.className, "CWOX_Fader");
    // The two statics share one option bit.
    EXPECT_EQ(bar.parts[WOXSB_PART_STATICLESS].tmpl.className, "CWOX_Static");
    EXPECT_EQ(bar.parts[WOXSB_PART_STATICMORE].tmpl.className, "CWOX_Static");
}

// Four bars around one base: "base" is sound, "broken" overrides its part with an unknown name,
// "inherits" adds nothing, and "wrongBase" names a fader as its base. Neither "broken" nor
// "inherits" has an options line, so their buttonMore part depends on the option bit copied from
// "base".
TEST_F(ScrollBarTemplate, MissingPartTemplateClearsTheReferenceAndLeavesTheBarUnresolved) {
    Load(std::string(kParts) + "[base]\n"
                               "controlClass=CWOX_ScrollBar\n"
                               "options=WOXSB_OPT_BUTTONMORE\n"
                               "buttonMore.template=less\n"
                               "[broken]\n"
                               "controlClass=CWOX_ScrollBar\n"
                               "baseTemplate=base\n"
                               "buttonMore.template=nowhere\n"
                               "buttonMore.offset=1,1,1,1\n"
                               "[inherits]\n"
                               "controlClass=CWOX_ScrollBar\n"
                               "baseTemplate=base\n"
                               "[wrongBase]\n"
                               "controlClass=CWOX_ScrollBar\n"
                               "baseTemplate=thumb\n");
    EXPECT_FALSE(Entry("broken").resolved);
    // The copy of "base" brought in a reference to "less". The failed lookup of "nowhere" has to
    // clear it, or the bar would go on using a button that its own section replaced.
    EXPECT_FALSE(Bar("broken").parts[WOXSB_PART_BUTTONMORE].tmpl.IsSet());
    // The rest of the part is still read when its template is not found: the offset 1,1,1,1
    // arrives although the reference is empty.
    EXPECT_EQ(Bar("broken").parts[WOXSB_PART_BUTTONMORE].rcOffset.left, 1);
    EXPECT_TRUE(Entry("inherits").resolved);
    // An inherited reference leads to the same record as the base's reference; the button template
    // is not duplicated for the derived bar.
    EXPECT_EQ(Bar("inherits").parts[WOXSB_PART_BUTTONMORE].tmpl.pRecord, Entry("less").record);
    EXPECT_FALSE(Entry("wrongBase").resolved);
    // Nothing of the fader is copied into the bar, and the section sets no options itself, so the
    // word keeps its zero.
    EXPECT_EQ(Bar("wrongBase").dwOptions, 0u);
}

// "zfader" comes after "bar" both in the text and in name order, so the bar cannot find it while
// it is being read itself. The reference has to be filled in by a later pass, which also marks the
// bar as resolved.
TEST_F(ScrollBarTemplate, ReferenceToATemplateLaterInTheFileIsFoundInTheResolutionPasses) {
    Load("[bar]\n"
         "controlClass=CWOX_ScrollBar\n"
         "options=WOXSB_OPT_FADERSCROLL\n"
         "faderScroll.template=zfader\n"
         "[zfader]\n"
         "controlClass=CWOX_Fader\n");
    EXPECT_TRUE(Entry("bar").resolved);
    EXPECT_EQ(Bar("bar").parts[WOXSB_PART_FADERSCROLL].tmpl.pRecord, Entry("zfader").record);
}

// A resolved bar may still hold an empty reference. An unknown name leaves the bar unresolved,
// while a known section without a record only leaves the reference unset, so code using a part has
// to ask IsSet and not rely on the resolved flag.
TEST_F(ScrollBarTemplate, ReferencesNeedASectionWithARecord) {
    Load("[view]\n"
         "controlClass=CWOX_SomeView\n"
         "[thumb]\n"
         "controlClass=CWOX_Fader\n"
         "[bar]\n"
         "controlClass=CWOX_ScrollBar\n"
         "options=WOXSB_OPT_FADERSCROLL\n"
         "faderScroll.template=view\n");
    // The section exists, so the bar is resolved, but there is no record to refer to.
    EXPECT_TRUE(Entry("bar").resolved);
    EXPECT_FALSE(Bar("bar").parts[WOXSB_PART_FADERSCROLL].tmpl.IsSet());
    WOXTemplateReference ref;
    // The three failing lookups share one reference, so the IsSet check after them shows that none
    // of them left anything in it.
    EXPECT_FALSE(FindTemplateReference(entry.get(), "view", &ref)); // a class without record
    EXPECT_FALSE(FindTemplateReference(entry.get(), "absent", &ref));
    EXPECT_FALSE(FindTemplateReference(nullptr, "thumb", &ref));
    EXPECT_FALSE(ref.IsSet());
    ASSERT_TRUE(FindTemplateReference(entry.get(), "thumb", &ref));
    EXPECT_NE(ref.As<WOXFaderTemplate>("CWOX_Fader"), nullptr);
    // The reference is set by now, so this null comes from the missing class name alone.
    EXPECT_EQ(ref.As<WOXFaderTemplate>(nullptr), nullptr);
}

// Every class reader: a base of another class is never copied over the record; the template
// stays unresolved (the colour table, which never waits for its base, stays resolved).
TEST_F(ScrollBarTemplate, BaseOfAnotherClassIsIgnoredByEveryClass) {
    // The fixture has already registered the fader and the scroll bar. These ten complete the
    // twelve classes in the table below; a class added there needs its registration here too.
    for (bool (*registration)() :
         {RegisterKnobTemplateClass, RegisterSpinButtonTemplateClass, RegisterPeakMeterTemplateClass,
          RegisterColorWheelTemplateClass, RegisterFarbTafelTemplateClass, RegisterEditTemplateClass,
          RegisterRichEditTemplateClass, RegisterListBoxTemplateClass, RegisterComboBoxTemplateClass,
          RegisterDateTimeTemplateClass})
        ASSERT_TRUE(registration());
    // One row per class. The record is reached through an untyped pointer, so each row brings a
    // function that casts it to that class's own struct; className and cast must agree, or the
    // wrong memory is read as dwOptions.
    struct Case {
        const char* className;
        bool resolved;
        std::function<DWORD(const void*)> options;
    } cases[] = {
        {"CWOX_Fader", false,
         [](const void* r) { return static_cast<const WOXFaderTemplate*>(r)->dwOptions; }},
        {"CWOX_Knob", false, [](const void* r) { return static_cast<const WOXKnobTemplate*>(r)->dwOptions; }},
        {"CWOX_SpinButtonCtrl", false,
         [](const void* r) { return static_cast<const WOXSpinButtonTemplate*>(r)->dwOptions; }},
        {"CWOX_PeakMeterCtrl", false,
         [](const void* r) { return static_cast<const WOXPeakMeterTemplate*>(r)->dwOptions; }},
        {"CWOX_ColorWheel", false,
         [](const void* r) { return static_cast<const WOXColorWheelTemplate*>(r)->dwOptions; }},
        {"CWOX_FarbTafelCtrl", true,
         [](const void* r) { return static_cast<const WOXFarbTafelTemplate*>(r)->dwOptions; }},
        {"CWOX_Edit", false, [](const void* r) { return static_cast<const WOXEditTemplate*>(r)->dwOptions; }},
        {"CWOX_RichEditCtrlEx", false,
         [](const void* r) { return static_cast<const WOXRichEditTemplate*>(r)->dwOptions; }},
        {"CWOX_ListBox", false,
         [](const void* r) { return static_cast<const WOXListBoxTemplate*>(r)->dwOptions; }},
        {"CWOX_ScrollBar", false,
         [](const void* r) { return static_cast<const WOXScrollBarTemplate*>(r)->dwOptions; }},
        {"CWOX_ComboBox", false,
         [](const void* r) { return static_cast<const WOXComboBoxTemplate*>(r)->dwOptions; }},
        {"CWOX_DateTimeCtrl", false,
         [](const void* r) { return static_cast<const WOXDateTimeTemplate*>(r)->dwOptions; }},
    };
    // The base sets an option so that a copy of it would show: the derived sections set none
    // themselves, and any value other than 0 in their option word would have come from the button.
    std::string text = "[button]\ncontrolClass=CWOX_UniButton\noptions=WOXB_OPT_SETFONT\n";
    // Each section is named after its class, so the class name also serves as the entry name
    // below. The knob's section, for example, becomes [CWOX_Knob] with controlClass=CWOX_Knob and
    // baseTemplate=button.
    for (const Case& c : cases)
        text += std::string("[") + c.className + "]\ncontrolClass=" + c.className + "\nbaseTemplate=button\n";
    Load(text);
    for (const Case& c : cases) {
        WOXControlTemplateEntry e = Entry(c.className);
        // The record has to exist even for a template that stays unresolved, and the options
        // function dereferences it without a check.
        ASSERT_NE(e.record, nullptr) << c.className;
        EXPECT_EQ(e.resolved, c.resolved) << c.className;
        EXPECT_EQ(c.options(e.record), 0u) << c.className;
    }
}

} // namespace
