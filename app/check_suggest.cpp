/*
 * Finds the candidate a misspelt word probably meant. Each candidate gets an edit distance in
 * lower case. Past the allowed distance, a candidate scores 3 if one word begins the other and 4
 * otherwise, and since best starts at 4, a score of 4 is never chosen. chk_DidYouMean puts the
 * winner into a message pattern.
 */
#include "app/check_suggest.h"

#include <algorithm>

#include "platform/words.h"

std::string chk_Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return lower;
}

namespace {

bool BeginsOther(std::string_view word, std::string_view candidate) {
  // The shared beginning must be at least two characters, so "r" neither suggests nor is suggested
  // by "rotate", while "rot" does.
  return (candidate.size() >= 2 && word.starts_with(candidate)) || (word.size() >= 2 && candidate.starts_with(word));
}

}  // namespace

std::optional<std::string> chk_Closest(std::string_view word, const std::vector<std::string>& candidates) {
  constexpr size_t kPrefixScore = 3;  // a prefix counts as three edits: any nearer word wins
  size_t limit = word.size() <= 4 ? 1 : 2, best = kPrefixScore + 1;
  std::optional<std::string> found;
  for (const std::string& candidate : candidates) {
    // The skip compares case exactly, so a candidate differing only in case scores 0 and wins.
    if (candidate == word) continue;
    size_t score = wrd_Distance(chk_Lower(word), chk_Lower(candidate));
    if (score > limit) score = BeginsOther(word, candidate) ? kPrefixScore : kPrefixScore + 1;
    // Strict < keeps the first of equal scores.
    if (score < best) best = score, found = candidate;
  }
  return found;
}

std::string chk_DidYouMean(std::string_view word, const std::vector<std::string>& candidates,
                           std::string_view pattern) {
  std::optional<std::string> closest = chk_Closest(word, candidates);
  if (!closest) return "";
  std::string text(pattern);
  // The pattern must contain '@': find would return npos and replace would throw
  // std::out_of_range.
  return "; did you mean " + text.replace(text.find('@'), 1, *closest) + "?";
}
