// Job titles of contact persons: one uniform spelling for titles found in any
// case ("OWNER & OPERATOR", "co-founder and ceo"), and their priority when the
// finder chooses between people (owners and heads above founders above
// managers). Pure functions; thread-safe.
#pragma once

#include <string>
#include <string_view>

namespace pemberlox {

// The title in uniform case: "Owner & Operator", "Co-founder and CEO",
// "Owner/Operator", "Owner-operator", "General Manager of".
std::string tidyTitle(std::string_view title);

// 4 for owners, presidents, chief executives, proprietors, principals and
// managing partners; 3 for founders; 2 for managing directors and general
// managers; 1 for other managers and directors; 0 otherwise or when empty.
int rolePrio(std::string_view title);

}  // namespace pemberlox
