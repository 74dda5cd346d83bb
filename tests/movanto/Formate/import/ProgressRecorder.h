// The progress display as the program hands it to a reader (the host's user-interface object):
// what was opened, the steps, how often it was closed.
#pragma once

#include "Formate/import/AudioReader.h"

#include <string>
#include <vector>

struct ProgressRecorder final : IWOXUserInterfaceCallback {
    std::string title;
    int opened = 0, closed = 0;
    STDMETHODIMP QueryInterface(REFIID, void** out) override {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return 1; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP OpenProgress(const char* text, int32_t, int32_t) override {
        title = text ? text : "";
        ++opened;
        return S_OK;
    }
    std::vector<int64_t> steps;
    STDMETHODIMP StepProgress(int64_t position) override {
        steps.push_back(position);
        return S_OK;
    }
    STDMETHODIMP CloseProgress() override {
        ++closed;
        return S_OK;
    }
};
