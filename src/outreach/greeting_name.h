// GreetingName: the word an e-mail's "{first_name}" becomes for a lead. Only a
// contact the program is sure of (confidence "high" after normConfidence) is
// greeted by name, with the first white-space-separated word of the contact
// name ("Dr." for "Dr. Maria Lopez"); white space is the set trimSpace uses
// (base/white_space.h). Every other lead gets "", so that the e-mail opens
// generically. Pure function; thread-safe.
#pragma once

#include <string>

#include "store/records.h"

namespace pemberlox {

std::string GreetingName(const Lead& lead);

}  // namespace pemberlox
