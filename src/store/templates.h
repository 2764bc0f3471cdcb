// The starter e-mail templates that a data file without templates receives,
// and the default subject and body that seed them. Built-in constants and a
// pure function; thread-safe.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "store/records.h"

namespace pemberlox {

// The subject and body of the "first-contact" starter, which are also the
// default single template of a new data file.
extern const std::string_view kDefaultSubject;
extern const std::string_view kDefaultBody;
// The default body of older versions, which greeted with "Hi there,"; a data
// file still holding it gets the current default body at open.
extern const std::string_view kEarlierDefaultBody;

// The starter templates "first-contact", "follow-up" and "offer-demo", preceded
// by "my-template" when the legacy single template is the user's own (a body
// other than either default, or a subject other than the default subject).
std::vector<EmailTemplate> starterTemplates(const std::string& legacySubject,
                                            const std::string& legacyBody);

}  // namespace pemberlox
