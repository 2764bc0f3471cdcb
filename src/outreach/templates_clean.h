// cleanTemplates: the e-mail template list the interface sends, made fit to
// store. The list keeps its order and count; each template is trimmed and cut
// to its limits (counted in code points), and every template ends up with an
// id of 1 to 40 bytes that no earlier template of the list has. Pure function
// apart from drawing fresh ids; thread-safe.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "store/records.h"

namespace pemberlox {

inline constexpr size_t kMaxTemplates = 30;
inline constexpr size_t kMaxTemplateIdBytes = 40;
inline constexpr size_t kMaxTemplateNameChars = 60;
inline constexpr size_t kMaxTemplateSubjectChars = 300;
inline constexpr size_t kMaxTemplateBodyChars = 20000;

inline constexpr std::string_view kNoTemplatesMessage = "Keep at least one email template.";
inline constexpr std::string_view kTooManyTemplatesMessage =
    "You can save up to 30 email templates.";
inline constexpr std::string_view kUntitledTemplate = "Untitled template";

// The cleaned list, or a user error for an empty list or one of more than
// kMaxTemplates. Per template: the name trimmed and cut to 60 code points
// ("Untitled template" when nothing is left); the subject trimmed and cut to
// 300; the body cut to 20,000, its white space kept; the id trimmed, and
// replaced by a fresh newID when it is empty, longer than 40 bytes, or the
// same as an id already given to an earlier template of the list.
Result<std::vector<EmailTemplate>> cleanTemplates(const std::vector<EmailTemplate>& list);

}  // namespace pemberlox
