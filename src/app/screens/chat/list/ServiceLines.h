#pragma once
// Where the service lines of a chat (a group made, someone added) stand among its messages: by
// their time, like every message. The other messages keep their order (by seq); a service line
// keeps its place among them while that agrees with its time, and otherwise goes before the
// first of them written after it. History brought in from an export is older than the group it
// went into, so the line of the group's making follows it instead of standing above it under a
// day of its own.

#include "models/ChatMessage.h"
#include "util/Time.h"

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace quillmar::chat {

// `messageOf(item)` gives the item's message (for an album, the one that stands for it).
template<typename Item, typename MessageOf>
void placeServiceLines(std::vector<Item> &items, MessageOf messageOf)
{
    const auto isLine = [&messageOf](const Item &item) { return messageOf(item).isService(); };
    if (std::none_of(items.begin(), items.end(), isLine))
        return;
    std::vector<Item> others, lines;
    std::vector<std::size_t> seqPlace; // per line: how many other messages came before it
    for (Item &item : items) {
        if (isLine(item)) {
            seqPlace.push_back(others.size());
            lines.push_back(std::move(item));
        } else {
            others.push_back(std::move(item));
        }
    }
    if (others.empty()) {
        items = std::move(lines);
        return;
    }
    // The latest time up to each message: the messages written before a time end where the
    // latest time reaches it, those written after begin where it passes it.
    std::vector<Timestamp> latest;
    latest.reserve(others.size());
    for (const Item &item : others) {
        const Timestamp &at = messageOf(item).createdAt;
        latest.push_back(latest.empty() ? at : std::max(latest.back(), at));
    }
    std::vector<std::pair<std::size_t, std::size_t>> places; // (before which message, which line)
    places.reserve(lines.size());
    for (std::size_t j = 0; j < lines.size(); ++j) {
        const Timestamp &at = messageOf(lines[j]).createdAt;
        const auto first = std::size_t(std::lower_bound(latest.begin(), latest.end(), at) - latest.begin());
        const auto last = std::size_t(std::upper_bound(latest.begin(), latest.end(), at) - latest.begin());
        places.emplace_back(std::clamp(seqPlace[j], first, last), j);
    }
    std::stable_sort(places.begin(), places.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    items.clear();
    std::size_t next = 0;
    for (std::size_t i = 0; i <= others.size(); ++i) {
        while (next < places.size() && places[next].first == i)
            items.push_back(std::move(lines[places[next++].second]));
        if (i < others.size())
            items.push_back(std::move(others[i]));
    }
}

} // namespace quillmar::chat
