// Writing files whole. The bytes go into a hidden file beside the target (".NAME.part"), are
// flushed to the disk and then renamed over the target, so that a reader (or a crash, or a full
// disk) sees the old file or the new one, never half of one; a failure removes the hidden file and
// leaves what was there. fil_WriteNew never replaces anything: the finished file is linked under its
// name, which fails when the name is taken. Failures are reported by the result (errno tells why);
// nothing is printed.
#pragma once

#include <string>
#include <string_view>

// Writes bytes to path, replacing what was there; false when it can't.
bool fil_WriteWhole(const std::string& path, std::string_view bytes);

// Writes bytes to path only when nothing is there yet; false when it can't or the name is taken
// (errno EEXIST).
bool fil_WriteNew(const std::string& path, std::string_view bytes);

// The hidden name beside path that a file is written under before it takes path's name.
std::string fil_PartName(const std::string& path);
