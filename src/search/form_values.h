// Form-encoded parameters (query strings and POST bodies), written the way a
// standard query-string encoder writes them so that a stored continuation and
// the request made from it are byte for byte predictable: keys in ascending
// byte order, each value percent-encoded as a query component with a blank
// as "+". Values and pure functions; thread-safe.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace pemberlox {

// Key -> values in the order given. The map keeps the keys in ascending byte
// order, which is the order encodeForm writes them in.
using FormValues = std::map<std::string, std::vector<std::string>>;

// Percent-encodes `s` as a query component: A-Z a-z 0-9 - _ . ~ stay, a blank
// becomes "+", every other byte %XX with upper-case hexadecimal digits.
std::string queryEscape(std::string_view s);

// "k1=v1&k1=v2&k2=v3": keys in ascending order, each of a key's values in
// its order. A key without values writes nothing.
std::string encodeForm(const FormValues& values);

// Parses "k=v&k2=v2" ("+" is a blank, %XX a byte). Empty pieces are skipped
// and a piece without "=" is a key with an empty value. Every good pair goes
// into `out`; a bad one (a broken escape, or a ";" that some servers take as
// a separator) is left out, and the first such problem is returned.
Status parseQueryInto(std::string_view query, FormValues& out);
// The same, failing on the first problem.
Result<FormValues> parseQuery(std::string_view query);

}  // namespace pemberlox
