// How far apart two words are, for the "did you mean" of the show file's reader and of tarnu check:
// the count of insertions, deletions and substitutions of single characters that turn one into the
// other (Levenshtein). Bytes are compared as they are; callers lower the case where it must not count.
#pragma once

#include <cstddef>
#include <string_view>

size_t wrd_Distance(std::string_view a, std::string_view b);
