#pragma once
// The measures of the suggested channels' strip that ends the chat list: 8 above, a divider, the
// heading, the 168-high cards of 112 across with 6 between them and 12 at the ends, 96 below.

namespace quillmar::home {

constexpr int kSuggestedHeading = 44, kSuggestedCards = 168, kSuggestedHeight = 8 + 1 + kSuggestedHeading + kSuggestedCards + 96;
constexpr double kSuggestionWidth = 112, kSuggestionGap = 6, kSuggestionInset = 12;

} // namespace quillmar::home
