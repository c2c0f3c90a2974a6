// tarnu check on lines and words: lines longer than 255 characters, lines that look like comments
// but are read as statements, a missing ';' that reads the next statement (or the section's end)
// into this one, includes that find nothing; a statement's own words (no label, no type, an
// unknown type, a label an expression would read otherwise) and words after its parameter list.
// Each reports through chk_Report and marks statements whose text is not what their author meant
// as broken, so that nothing more is said of them.
#pragma once

#include <cstdint>
#include <set>
#include <utility>

#include "app/check_report.h"

// The pieces of long lines reported so far (line, column): an included section's lines are the
// same lines and are reported once.
using chk_LongLines = std::set<std::pair<int32_t, int32_t>>;

void chk_CheckLines(chk_Report& report, chk_Statement& unit, chk_LongLines& reported);
void chk_CheckInclude(chk_Report& report, const chk_Include& include);

// Finds the statement's words; true when it names a type, so that its parameters are checked next.
bool chk_CheckWords(chk_Report& report, chk_Statement& statement);

// Words after the parameter list: text after its ')', or a space inside it. True when the space
// cut the last parameter's expression short (its missing ']' is then no news).
bool chk_CheckAfterList(chk_Report& report, const chk_Statement& statement);
