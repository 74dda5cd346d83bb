// Listener accumulators: registration, masks, the per-event dispatcher rules and property-change
// notifications.
#include "WOXPropertyChangedListener.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Event ids double as bit numbers in a listener's mask: kAsk = 1 is selected by 1u << 1 = 2, kPing
// = 0 by 1u << 0 = 1.
enum : unsigned { kPing = 0, kAsk = 1, kAgree = 2 };

class ITestListener : public CWOX_Listener {
public:
    virtual void OnPing(int value) = 0;
    virtual bool OnAsk() = 0;
    virtual bool OnAgree() = 0;
};

// Gives each dispatch rule one public method. The lambda makes the typed call, and for Ask and
// Agree its return value is what the rule uses to go on or stop.
class TestAccu : public CWOX_ListenerAccu {
public:
    bool Ping(int value) {
        return FireEvent<ITestListener>(kPing, [&](ITestListener* l) { l->OnPing(value); });
    }
    bool Ask() {
        return FireQuery<ITestListener>(kAsk, [](ITestListener* l) { return l->OnAsk(); });
    }
    bool Agree() {
        return FireConsent<ITestListener>(kAgree, [](ITestListener* l) { return l->OnAgree(); });
    }
};

// Writes "name:value", "name?" or "name!" into a log that several recorders share, so one
// comparison checks both who was called and in what order. The log is only pointed to and has to
// outlive the recorder.
struct Recorder : ITestListener {
    Recorder(std::string name, std::vector<std::string>* log) : name(std::move(name)), log(log) {}
    void OnPing(int value) override {
        log->push_back(name + ":" + std::to_string(value));
        // The hook runs after the entry is written, so whatever it triggers is logged behind the
        // call that caused it.
        if (onPing)
            onPing();
    }
    bool OnAsk() override {
        log->push_back(name + "?");
        return answer;
    }
    bool OnAgree() override {
        log->push_back(name + "!");
        return answer;
    }
    std::string name;
    std::vector<std::string>* log;
    bool answer = false;
    std::function<void()> onPing;
};

// Can be registered and counted, but is no ITestListener, so none of TestAccu's events can reach
// it.
struct NotATestListener : CWOX_Listener {};

TEST(ListenerAccu, DeliversInRegistrationOrderByMaskAndInterface) {
    std::vector<std::string> log;
    TestAccu accu;
    Recorder all("all", &log), asks("asks", &log), again("again", &log);
    NotATestListener other;
    EXPECT_FALSE(accu.Ping(0)); // nothing registered: nothing delivered

    accu.AddListenerWithMask(&all, 0);
    accu.AddListenerWithMask(&other, 0);
    accu.AddListenerWithMask(&asks, 1u << kAsk);
    accu.AddListenerWithMask(&again, 1u << kAsk);
    accu.AddListenerWithMask(&again, 1u << kPing); // an update, not a second entry
    accu.AddListenerWithMask(nullptr, 0);
    // The four entries are all, other, asks and again; the null pointer was not stored.
    EXPECT_EQ(accu.GetListenerCount(), 4u);
    EXPECT_EQ(accu.GetListenerMask(&asks), 1u << kAsk);
    // The second registration replaced the mask 2 with 1 and did not merge them to 3. That is why
    // "again" gets the ping below and no longer the question.
    EXPECT_EQ(accu.GetListenerMask(&again), 1u << kPing);
    EXPECT_EQ(accu.GetListenerMask(nullptr), 0u);

    EXPECT_TRUE(accu.Ping(7));
    EXPECT_FALSE(accu.Ask());
    // Mask 0 lets "all" receive both events. "asks" (mask 2) lacks bit 0 and misses the ping. Both
    // answers are false, so the query runs through to the last listener.
    EXPECT_EQ(log, (std::vector<std::string>{"all:7", "again:7", "all?", "asks?"}));

    accu.RemoveListener(&all);
    accu.RemoveListener(nullptr);
    // A removed listener reads as 0, just like a registered one without a mask, so the mask cannot
    // tell whether a listener is registered.
    EXPECT_EQ(accu.GetListenerMask(&all), 0u);
    log.clear();
    accu.Ping(1);
    EXPECT_EQ(log, (std::vector<std::string>{"again:1"}));
    accu.RemoveAllListeners();
    EXPECT_TRUE(accu.IsEmpty());
}

TEST(ListenerAccu, BooleanEventsStopAsTheirRuleSays) {
    std::vector<std::string> log;
    TestAccu accu;
    Recorder a("a", &log), b("b", &log), c("c", &log);
    for (Recorder* r : {&a, &b, &c})
        accu.AddListener(r);
    // With only b answering true, a is asked first and c is not reached, hence "a?", "b?" in the
    // log.
    b.answer = true;

    EXPECT_TRUE(accu.Ask()); // the first true answer ends the query
    a.answer = true;
    b.answer = false;
    c.answer = true;
    EXPECT_FALSE(accu.Agree()); // consent needs everyone: the first false ends it
    EXPECT_EQ(log, (std::vector<std::string>{"a?", "b?", "a!", "b!"}));

    TestAccu nobody;
    // With nobody to object the consent is given, whereas Ping without listeners returns false.
    EXPECT_TRUE(nobody.Agree());
}

TEST(ListenerAccu, NestedSameEventAndSuspensionDeliverNothing) {
    std::vector<std::string> log;
    TestAccu accu;
    Recorder r("r", &log);
    accu.AddListener(&r);
    // nestedPing starts as true so that the false checked below can only come from the inner Ping.
    // nestedAsk merely shows that the hook ran; the "r?" in the log shows that the inner Ask was
    // delivered.
    bool nestedPing = true, nestedAsk = false;
    r.onPing = [&] {
        nestedPing = accu.Ping(99);
        nestedAsk = true;
        accu.Ask(); // another event still goes out
        EXPECT_TRUE(accu.IsDelivering(kPing));
    };
    EXPECT_TRUE(accu.Ping(1));
    EXPECT_FALSE(nestedPing);
    EXPECT_TRUE(nestedAsk);
    EXPECT_FALSE(accu.IsDelivering(kPing)); // the mark is cleared afterwards
    EXPECT_EQ(log, (std::vector<std::string>{"r:1", "r?"}));

    // Left in place, the hook would ask again during Ping(3) and "r?" would be the last entry
    // instead of "r:3".
    r.onPing = nullptr;
    accu.SetSuspended(true);
    EXPECT_FALSE(accu.Ping(2));
    accu.SetSuspended(false);
    EXPECT_TRUE(accu.Ping(3));
    EXPECT_EQ(log.back(), "r:3");
}

TEST(ListenerAccu, AListenerRemovedDuringDeliveryIsNotCalled) {
    std::vector<std::string> log;
    TestAccu accu;
    Recorder first("first", &log);
    auto* second = new Recorder("second", &log);
    // The removal happens between two calls of the same round, so the accumulator has to notice it
    // before it goes on to the next listener. Walking a list copied at the start without a further
    // check would reach the deleted object.
    first.onPing = [&] {
        accu.RemoveListener(second);
        delete second; // gone for good: calling it now would be a use after free
        second = nullptr;
    };
    accu.AddListener(&first);
    accu.AddListener(second);
    accu.Ping(5);
    EXPECT_EQ(log, (std::vector<std::string>{"first:5"}));
}

TEST(ListenerAccu, CopyTakesListenersAndMasks) {
    std::vector<std::string> log;
    TestAccu source, copy;
    Recorder a("a", &log), b("b", &log);
    source.AddListenerWithMask(&a, 1u << kAsk);
    source.AddListenerWithMask(&b, 0);
    copy.CopyListeners(source);
    EXPECT_EQ(copy.GetListeners(), (std::vector<CWOX_Listener*>{&a, &b}));
    EXPECT_EQ(copy.GetListenerMask(&a), 1u << kAsk);
    // The copied mask 2 keeps the ping from a, so only b logs it.
    copy.Ping(4);
    EXPECT_EQ(log, (std::vector<std::string>{"b:4"}));
}

// Each notification adds one entry to both vectors, so the same index belongs to the same call.
struct PropertyRecorder : CWOXPropertyChangedListener {
    void PropertyChanged(const CWOX_Sender& sender, int code) override {
        codes.push_back(code);
        ids.push_back(sender.GetId());
    }
    std::vector<int> codes;
    std::vector<DWORD> ids;
};

TEST(PropertyChangedListenerAccu, FiresToListenersWithBitZeroOrNoMask) {
    CWOXPropertyChangedListenerAccu accu;
    PropertyRecorder all, bitZero, otherBits;
    accu.AddListenerWithMask(&all, 0);
    accu.AddListenerWithMask(&bitZero, 0x1);
    // 0x6 sets bits 1 and 2 but not bit 0, so this listener is passed over.
    accu.AddListenerWithMask(&otherBits, 0x6);
    int owner = 0;
    accu.FirePropertyChanged(CWOX_Sender(&owner, 1001), WOX_PROPERTY_TEXT);
    accu.SetSuspended(true);
    accu.FirePropertyChanged(CWOX_Sender(&owner, 1001), WOX_PROPERTY_SIZE);
    // The text property arrives as code 13, yet mask 0x1 was enough to receive it: the mask is
    // matched against bit 0, not against the property code. The second notification fell into the
    // suspension and left no entry.
    EXPECT_EQ(all.codes, (std::vector<int>{13}));
    EXPECT_EQ(all.ids, (std::vector<DWORD>{1001}));
    EXPECT_EQ(bitZero.codes, (std::vector<int>{13}));
    EXPECT_TRUE(otherBits.codes.empty());
}

} // namespace
