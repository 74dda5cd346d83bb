/*
 * Tests the runtime class information behind CObject with a small two-level hierarchy, then the
 * time classes. The macros give each class a descriptor linked to that of its base, and type
 * checks, checked casts and creation by descriptor work through these links. The time tests
 * convert between FILETIME, calendar parts and spans, and finally replace the system clock by a
 * manual one, which has to be switched off again.
 */
#include <afx.h>

#include "win32/wallclock.h"

#include <gtest/gtest.h>

namespace {

class CShape : public CObject {
    DECLARE_DYNAMIC(CShape)
};
IMPLEMENT_DYNAMIC(CShape, CObject)

class CCircle : public CShape {
    // In contrast to CShape, this descriptor can also create objects, which requires a default
    // constructor.
    DECLARE_DYNCREATE(CCircle)
public:
    // The initial value lets the creation test see that the constructor really ran.
    int radius = 3;
};
IMPLEMENT_DYNCREATE(CCircle, CShape)

TEST(CObjectTest, RuntimeClassAndKinds) {
    CCircle circle;
    CShape shape;
    EXPECT_TRUE(circle.IsKindOf(RUNTIME_CLASS(CCircle)));
    EXPECT_TRUE(circle.IsKindOf(RUNTIME_CLASS(CShape)));
    EXPECT_TRUE(circle.IsKindOf(RUNTIME_CLASS(CObject)));
    EXPECT_FALSE(shape.IsKindOf(RUNTIME_CLASS(CCircle)));
    EXPECT_FALSE(shape.IsKindOf(nullptr));
    EXPECT_STREQ(circle.GetRuntimeClass()->m_lpszClassName, "CCircle");
    EXPECT_EQ(circle.GetRuntimeClass()->m_pBaseClass, RUNTIME_CLASS(CShape));
    EXPECT_EQ(RUNTIME_CLASS(CCircle)->m_wSchema, 0xFFFFu);
    EXPECT_FALSE(circle.IsSerializable());
    CObject* asObject = &circle;
    EXPECT_EQ(DYNAMIC_DOWNCAST(CCircle, asObject), &circle);
    CObject* other = &shape;
    EXPECT_EQ(DYNAMIC_DOWNCAST(CCircle, other), nullptr);
}

TEST(CObjectTest, DynamicCreation) {
    CObject* made = RUNTIME_CLASS(CCircle)->CreateObject();
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->IsKindOf(RUNTIME_CLASS(CCircle)));
    EXPECT_EQ(static_cast<CCircle*>(made)->radius, 3);
    delete made;
    // Clearing the error first proves that the code read below comes from CreateObject.
    SetLastError(0);
    EXPECT_EQ(RUNTIME_CLASS(CShape)->CreateObject(), nullptr); // not dynamically creatable
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
}

TEST(CObjectTest, FrameworkClassesHaveTheirRuntimeClass) {
    CFileException e;
    EXPECT_TRUE(e.IsKindOf(RUNTIME_CLASS(CException)));
    EXPECT_STREQ(e.GetRuntimeClass()->m_lpszClassName, "CFileException");
    CMemFile mem;
    EXPECT_TRUE(mem.IsKindOf(RUNTIME_CLASS(CFile)));
}

TEST(CTimeTest, FileTimeAndParts) {
    FILETIME ft;
    // 2009-05-28 14:03:07 UTC
    const int64_t unixTime = 1243519387;
    // FILETIME counts steps of 100 nanoseconds from 1601, so seconds are multiplied by ten million
    // and the distance to 1970 is added.
    const uint64_t v = static_cast<uint64_t>(unixTime) * 10000000ull + 116444736000000000ull;
    ft.dwLowDateTime = static_cast<DWORD>(v);
    ft.dwHighDateTime = static_cast<DWORD>(v >> 32);
    CTime t(ft);
    EXPECT_EQ(t.GetTime(), unixTime);
    EXPECT_EQ(t.FormatGmt("%Y-%m-%d %H:%M:%S"), "2009-05-28 14:03:07");
    // These parts are local time, so they are only read back and not compared with the UTC value
    // above.
    CTime local(2009, 5, 28, 14, 3, 7);
    EXPECT_EQ(local.GetYear(), 2009);
    EXPECT_EQ(local.GetMonth(), 5);
    EXPECT_EQ(local.GetDay(), 28);
    EXPECT_EQ(local.GetHour(), 14);
    // Counting starts with Sunday as 1.
    EXPECT_EQ(local.GetDayOfWeek(), 5); // a Thursday
    CTimeSpan span = CTime(local + CTimeSpan(1, 2, 3, 4)) - local;
    EXPECT_EQ(span.GetDays(), 1);
    EXPECT_EQ(span.GetHours(), 2);
    EXPECT_EQ(span.GetMinutes(), 3);
    EXPECT_EQ(span.GetSeconds(), 4);
    EXPECT_LT(local, local + CTimeSpan(1));
}

// The current time follows the test wall clock while the manual tick count runs.
TEST(CTimeTest, CurrentTimeFollowsTheTestWallClock) {
    win32::SetManualTickCount(true, 0);
    ASSERT_TRUE(win32::SetManualWallClockUnix(1243519387));
    EXPECT_EQ(CTime::GetCurrentTime().GetTime(), 1243519387);
    // 90500 milliseconds are 90 whole seconds; the remaining half does not show in GetTime.
    win32::AdvanceTickCount(90500);
    EXPECT_EQ(CTime::GetCurrentTime().GetTime(), 1243519387 + 90);
    // Back on the real clock, the time must lie well past the fixed moment used above.
    win32::SetManualTickCount(false);
    EXPECT_GT(CTime::GetCurrentTime().GetTime(), 1700000000);
}

} // namespace
