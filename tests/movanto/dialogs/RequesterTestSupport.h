// Shared set-up of the requester tests: a settings file of their own, the requesters started on
// this thread (the GUI thread), and a scripted answer hook that records what was asked.
#pragma once

#include "dialogs/RequesterSetup.h"

#include "core/AppServices.h"

#include "TestSupport.h"

#include "win32/messagebox.h"

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <vector>

class ScopedAnswers {
public:
    explicit ScopedAnswers(std::function<int(const win32::Question&)> answer) {
        previous_ = win32::SetAnswerHook([this, answer](const win32::Question& q) {
            {
                std::lock_guard<std::mutex> g(lock_);
                asked.push_back(q);
                threads.push_back(GetCurrentThreadId());
            }
            return answer(q);
        });
    }
    ~ScopedAnswers() { win32::SetAnswerHook(previous_); }
    // Questions of one kind.
    std::vector<win32::Question> Of(const std::string& kind) const {
        std::vector<win32::Question> out;
        for (const win32::Question& q : asked)
            if (q.kind == kind)
                out.push_back(q);
        return out;
    }
    std::vector<win32::Question> asked;
    std::vector<DWORD> threads;

private:
    std::mutex lock_;
    win32::AnswerHook previous_;
};

class RequesterTest : public ::testing::Test {
protected:
    void SetUp() override {
        settings = dir.file("settings.ini");
        CAppServices::SetSettingsFile(settings.c_str());
        SetGuiThreadId(GetCurrentThreadId());
        ASSERT_TRUE(InitRequesters());
    }
    void TearDown() override {
        ExitRequesters();
        CAppServices::SetSettingsFile("");
        SetGuiThreadId(0);
    }
    testsupport::ScopedTempDir dir;
    std::string settings;
};
