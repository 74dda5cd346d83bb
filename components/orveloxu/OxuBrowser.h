// The client's embedded browser: pages fetched under the client's transport rules (TLS always
// verified, plain http to loopback only), read by libxml2's HTML parser (no scripts, no outside
// resources), drawn with GDI (title, wrapped text, links, pictures as their names); answers of an
// accepted type are handed to the owner as downloads.
#pragma once

#include "orveloxu.h"

#include "OxuHttp.h"

namespace oxu {

// A new browser host (one reference).
IWoxOXUBrowserHost* NewBrowserHost(const Settings& settings);

} // namespace oxu
