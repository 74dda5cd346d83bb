// The generic property page of the LADSPA filters: a slider and a value field for each input
// control port, after the port's hints (bounds, logarithmic, integer, toggled), 12 ports a page.
#pragma once

#include "LadspaScan.h"
#include "com/unknown.h"
#include "ocidl.h"

namespace dxladspa {

constexpr unsigned kPortsPerPage = 12;
constexpr int kSliderSteps = 1000;

// Page n shows input control ports [12 n, 12 n + 12).
CLSID PageClsid(unsigned page);
bool IsPageClsid(REFCLSID clsid, unsigned* page);
unsigned PageCount(const Plugin& plugin);

// The slider position of a value and back, after the port's hints at the rate.
int SliderFromValue(const LADSPA_PortRangeHint& hint, unsigned long rate, float value);
float ValueFromSlider(const LADSPA_PortRangeHint& hint, unsigned long rate, int position);
// A typed value kept inside the port's bounds (integer and toggled ports rounded).
float ClampToHints(const LADSPA_PortRangeHint& hint, unsigned long rate, float value);

// A new page object (no reference yet).
CUnknown* CreatePage(unsigned page);

} // namespace dxladspa
