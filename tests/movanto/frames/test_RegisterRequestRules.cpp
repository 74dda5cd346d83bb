// The frame tests make frames for records: the video engine's rules are registered first.
#include "video/Video1.h"

#include <gtest/gtest.h>

namespace {
class RequestRules : public ::testing::Environment {
public:
    void SetUp() override { RegisterVideoFrameRequestServices(); }
};
[[maybe_unused]] ::testing::Environment* const g_rules =
    ::testing::AddGlobalTestEnvironment(new RequestRules);
} // namespace
