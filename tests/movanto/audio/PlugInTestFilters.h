// Filters that misbehave on purpose, registered with COM and the filter mapper as installed audio
// transforms are: one returns fewer bytes than it got, one never delivers, one throws.
#pragma once

#include "dshow.h"

DEFINE_GUID(CLSID_TestShortFilter, 0x7E57F170, 0x0001, 0x4000, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
            0x01);
DEFINE_GUID(CLSID_TestSilentFilter, 0x7E57F170, 0x0002, 0x4000, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
            0x02);
DEFINE_GUID(CLSID_TestThrowingFilter, 0x7E57F170, 0x0003, 0x4000, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
            0x03);

#define TEST_SHORT_FILTER_NAME "Test Short Filter"
#define TEST_SILENT_FILTER_NAME "Test Silent Filter"
#define TEST_THROWING_FILTER_NAME "Test Throwing Filter"

// Once per process, with COM initialised on the calling thread.
HRESULT RegisterPlugInTestFilters();
