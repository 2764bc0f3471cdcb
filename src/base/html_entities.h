// HTML character references (&amp;, &#64;, &#x40;, and the legacy &copy without
// ";") decoded the way an HTML5 parser decodes them, for text taken out of pages.
// The named table is generated from the WHATWG list and only read. Pure
// functions; thread-safe.
#pragma once

#include <string>
#include <string_view>

namespace pemberlox {

// Where the text stood in the page. Inside an attribute value a legacy name
// without ";" that is followed by "=" or a letter or digit is left alone, so
// that a link such as "?a=1&region=us" keeps its query ("&reg" is a name).
enum class HtmlTextKind { kText, kAttribute };

// `s` with every character reference replaced by its characters. Numeric
// references follow HTML5's fix-ups: 0, surrogates and values past U+10FFFF
// become U+FFFD, and 0x80 to 0x9F are read as windows-1252. Anything that is
// not a reference ("&", "&;", "&#;", "&nosuchname;") stays as written.
std::string decodeHtmlEntities(std::string_view s, HtmlTextKind kind = HtmlTextKind::kText);
// The same, appended to `out`: for building one text from many pieces without
// a copy of each.
void appendDecodedHtmlEntities(std::string& out, std::string_view s,
                               HtmlTextKind kind = HtmlTextKind::kText);

}  // namespace pemberlox
