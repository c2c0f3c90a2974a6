// Suggestions in tarnu check's messages: which of a list of candidates a misspelt word probably
// meant, and the "; did you mean ...?" that ends a message. Words are compared in lower case; a
// word is never suggested for itself.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The text with A-Z in lower case (nothing else changes).
std::string chk_Lower(std::string_view text);

// The candidate that was probably meant: the nearest within two edits (one for words of up to four
// letters), else one that begins the word or that the word begins ("rotate" for "rot"); the first
// of equals wins.
std::optional<std::string> chk_Closest(std::string_view word, const std::vector<std::string>& candidates);

// "; did you mean 'rot='?" with the closest candidate in place of the '@' of pattern ("'@='"), or
// "" when none is close.
std::string chk_DidYouMean(std::string_view word, const std::vector<std::string>& candidates,
                           std::string_view pattern);
