// The business's story as its pages tell it, read when the usual statements
// name no one: "Maria Lopez founded Lopez Plumbing", "Matt opened the practice
// in 2003", "John Howard ... became President of the company", "Barbara Aquino,
// M.D., is the owner of Aquino Pediatrics", "Jon Manos, Builder and Owner"; and
// the trap of a story told about earlier owners, "Lopez Plumbing was acquired
// in 2004". The scan is personFinder::scanStory; these are its pure helpers.
// Patterns compiled once and shared read-only; thread-safe.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pemberlox {

// The sentences of one line of page text, trimmed, in order. A full stop ends a
// sentence only before a blank and a capital, and not after an initial ("A.")
// or a title of address ("Dr.").
std::vector<std::string_view> sentences(std::string_view line);

// True when `sentence` says that the business with the words `biz` was sold:
// "Lopez Plumbing was acquired in 2004", "the company has been sold", "now
// under new ownership". Its founders are then history, not today's contact.
bool saysSold(std::string_view sentence, const std::vector<std::string>& biz);

// True when `object`, the words after a verb such as "founded", begins with
// this business: its name in capitals, or "the company", "the business",
// "the practice" or "the firm".
bool namesThisBusiness(std::string_view object, const std::vector<std::string>& biz);

}  // namespace pemberlox
