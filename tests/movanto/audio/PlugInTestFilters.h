// Filters that misbehave on purpose, registered with COM and the filter mapper as installed audio
// transforms are: one returns fewer bytes than it got, one never delivers, one throws; and one
// that passes audio unchanged with three property pages and 129 presets (one more than a preset
// list shows).
#pragma once

#include "dshow.h"

DEFINE_GUID(CLSID_TestShortFilter, 0x7E57F170, 0x0001, 0x4000, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
            0x01);
DEFINE_GUID(CLSID_TestSilentFilter, 0x7E57F170, 0x0002, 0x4000, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
            0x02);
DEFINE_GUID(CLSID_TestThrowingFilter, 0x7E57F170, 0x0003, 0x4000, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
            0x03);

DEFINE_GUID(CLSID_TestPresetsFilter, 0x7E57F170, 0x0004, 0x4000, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
            0x04);
// Pages 1 to 3 of the presets filter: this id with the page number in Data4[7].
DEFINE_GUID(CLSID_TestPropertyPage, 0x7E57F171, 0x0000, 0x4000, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
            0x00);

#define TEST_PRESET_COUNT 129
#define TEST_PAGE_COUNT 3

#define TEST_SHORT_FILTER_NAME "Test Short Filter"
#define TEST_SILENT_FILTER_NAME "Test Silent Filter"
#define TEST_THROWING_FILTER_NAME "Test Throwing Filter"
#define TEST_PRESETS_FILTER_NAME "Test Presets Filter"

// Once per process, with COM initialised on the calling thread.
HRESULT RegisterPlugInTestFilters();
