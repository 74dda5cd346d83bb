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
    STDMETHODIMP SetStatusText(const char*, int32_t) override { return S_OK; }
    STDMETHODIMP OpenProgress(const char* text, void*, uint32_t) override {
        title = text ? text : "";
        ++opened;
        return S_OK;
    }
    std::vector<int64_t> steps;
    STDMETHODIMP SetProgress(int32_t position) override {
        steps.push_back(position);
        return S_OK;
    }
    STDMETHODIMP CloseProgress() override {
        ++closed;
        return S_OK;
    }
    STDMETHODIMP CloseUI() override { return S_OK; }
    STDMETHODIMP CheckContinue() override { return S_OK; }
    STDMETHODIMP ShowUserMessage(const char*, int32_t) override { return S_OK; }
    STDMETHODIMP SetMode(uint32_t, void*, int32_t) override { return S_OK; }
};
