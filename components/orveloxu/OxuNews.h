// The client's news feed source: the feed the program names (relative to the service's base) is
// fetched on a thread of its own and its messages handed to the listener there.
#pragma once

#include "orveloxu.h"

#include "OxuHttp.h"

namespace oxu {

// A new news source (one reference).
IWoxOXUNewsFeed* NewNewsFeed(const Settings& settings);

// The feed's messages as records: false for an answer that is not a feed.
bool ReadNewsFeed(const Element& feed, std::vector<TOXUNewsItemInfo>* records,
                  std::vector<std::string>* contents);

} // namespace oxu
