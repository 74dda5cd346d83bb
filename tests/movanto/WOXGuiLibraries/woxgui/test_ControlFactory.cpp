// The control factory registry: classes by name (letter case ignored), replaced and removed, with
// their template class; the stand-ins never replace a class that registered itself.
#include "WOXControlFactory.h"

#include <afxwin.h>

#include <gtest/gtest.h>

#include <string>

namespace {

int g_created = 0;

// The tests compare this function's address with the create pointer they find, which tells them
// whose registration is in force.
CWnd* CreatePlain() {
    ++g_created;
    return new CWnd;
}
bool SetupNothing(CWnd*, const WOXControlCreateContext&) {
    return true;
}

// Without an argument templateClass stays null, which asks the registry to use the registered name
// itself. The record carries just the pointer, not a copy of the text.
WOXControlFactoryOps PlainOps(const char* templateClass = nullptr) {
    WOXControlFactoryOps ops;
    ops.create = CreatePlain;
    ops.setup = SetupNothing;
    ops.templateClass = templateClass;
    return ops;
}

TEST(ControlFactory, ClassesAreRegisteredReplacedAndRemovedByName) {
    ASSERT_TRUE(RegisterControlFactory("CWOX_TestKnob", PlainOps()));
    WOXControlFactoryOps found;
    // The lookup differs from the registration in letter case, yet the template class comes back
    // in the registered spelling.
    ASSERT_TRUE(FindControlFactory("cwox_testknob", &found));
    EXPECT_EQ(found.create, &CreatePlain);
    EXPECT_STREQ(found.templateClass, "CWOX_TestKnob"); // its own class without another given

    // Another spelling of the same name replaces the entry instead of adding a second one, so the
    // first spelling now finds CWOX_Knob.
    ASSERT_TRUE(RegisterControlFactory("CWOX_TESTKNOB", PlainOps("CWOX_Knob")));
    ASSERT_TRUE(FindControlFactory("CWOX_TestKnob", &found));
    EXPECT_STREQ(found.templateClass, "CWOX_Knob");

    // A record with neither create nor setup is a request to remove the class, and it succeeds.
    EXPECT_TRUE(RegisterControlFactory("CWOX_TestKnob", WOXControlFactoryOps{}));
    EXPECT_FALSE(IsControlFactoryRegistered("CWOX_TestKnob"));
    EXPECT_FALSE(FindControlFactory(nullptr, &found));
}

TEST(ControlFactory, IncompleteOperationsAndEmptyNamesAreRefused) {
    // Having just one of the two functions is neither a registration nor a removal, so it is
    // refused and leaves no entry behind.
    WOXControlFactoryOps noSetup;
    noSetup.create = CreatePlain;
    WOXControlFactoryOps noCreate;
    noCreate.setup = SetupNothing;
    EXPECT_FALSE(RegisterControlFactory("CWOX_TestHalf", noSetup));
    EXPECT_FALSE(RegisterControlFactory("CWOX_TestHalf", noCreate));
    EXPECT_FALSE(RegisterControlFactory("", PlainOps()));
    EXPECT_FALSE(RegisterControlFactory(nullptr, PlainOps()));
    EXPECT_FALSE(IsControlFactoryRegistered("CWOX_TestHalf"));
}

TEST(ControlFactory, StandInsKeepAClassThatRegisteredItself) {
    WOXControlFactoryOps saved;
    // The registry outlives this test, so the present entry is saved here and put back at the end.
    bool hadStatic = FindControlFactory("CWOX_Static", &saved);
    // The class name is copied and the pointer turned to the copy, so the saved record does not
    // lean on text of the entry about to be replaced.
    std::string savedClass = hadStatic ? saved.templateClass : "";
    saved.templateClass = savedClass.c_str();
    ASSERT_TRUE(RegisterControlFactory("CWOX_Static", PlainOps()));
    RegisterStandInControlFactories();
    WOXControlFactoryOps found;
    ASSERT_TRUE(FindControlFactory("CWOX_Static", &found));
    EXPECT_EQ(found.create, &CreatePlain);
    for (const char* name : {"CWOX_UniButton", "CWOX_Fader"})
        EXPECT_TRUE(IsControlFactoryRegistered(name)) << name;
    // If there was no entry at the start, the empty record removes the test's own one.
    RegisterControlFactory("CWOX_Static", hadStatic ? saved : WOXControlFactoryOps{});
}

} // namespace
