// tarnu check on the graph of a section, once its statements are checked: definitions that a later
// one of the same label hides (never built), an output that is missing or shows nothing, and the
// definitions nothing reaches from output, whose errors would stop nothing and so become warnings.
// A section without errors is then built as the show builds it and asked for its first frame, so
// that what only the plug-ins find is reported too.
#pragma once

#include <cstddef>
#include <set>
#include <string>

#include "app/check_report.h"

void chk_CheckDuplicates(chk_Report& report, chk_Section& section);

// Reports what output reaches, and turns the errors found since the finding numbered first about
// definitions it does not reach into warnings.
void chk_CheckReach(chk_Report& report, chk_Section& section, size_t first);

// Builds the section and makes its first frame (on the virtual clock); what stops the show is
// reported at the definition whose parameters were read last, or at the section when it stops
// while the frame is made.
void chk_Build(chk_Report& report, const chk_Section& section);
