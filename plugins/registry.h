// The type words of the script language and the plug-in classes they build: the table the program
// hands to the factory (plg_SetTypes). Every plug-in type registers here and nowhere else.
#pragma once

#include <span>

#include "core/factory.h"

// Every type word, in the order the factory tests them.
std::span<const plg_Type> reg_Types();
