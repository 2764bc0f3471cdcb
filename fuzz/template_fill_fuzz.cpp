// Fuzz target for the template filling: the drafts export (fillTemplate) and
// the page's preview of the same template for the same lead must give the
// same text, since the preview is there to show what the export will write.
// The preview is the page's own rule transcribed into page_fill_model.h; any
// difference aborts with both texts printed.
//
// Input: seven lines, the lead's name, category, address, contactName,
// contactTitle, contactSource and contactConfidence, then the template (the
// rest, line breaks and all). Missing lines are empty fields.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/utf8.h"
#include "outreach/fill_template.h"
#include "page_fill_model.h"
#include "store/records.h"

namespace {

using namespace pemberlox;

constexpr size_t kFieldLines = 7;

// The next line of `in` (without its "\n"), taken off the front.
std::string_view takeLine(std::string_view& in) {
  const size_t end = in.find('\n');
  const std::string_view line = in.substr(0, end);
  in.remove_prefix(end == std::string_view::npos ? in.size() : end + 1);
  return line;
}

// `s` with its bytes outside printable ASCII as \xNN, so both texts of a
// fault can be told apart on a terminal.
std::string shown(std::string_view s) {
  std::string out;
  for (const unsigned char c : s) {
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      out += static_cast<char>(c);
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  // The store holds valid UTF-8 only (text from outside is repaired on the
  // way in), and the page gets the same texts through JSON.
  std::string fields[kFieldLines];
  for (std::string& f : fields) f = toValidUtf8(takeLine(in));
  const std::string text = toValidUtf8(in);

  Lead lead;
  lead.name = fields[0];
  lead.category = fields[1];
  lead.address = fields[2];
  lead.contactName = fields[3];
  lead.contactTitle = fields[4];
  lead.contactSource = fields[5];
  lead.contactConfidence = fields[6];
  const page_model::PageLead pageLead = {
      page_model::fromUtf8(lead.name),
      page_model::fromUtf8(lead.category),
      page_model::fromUtf8(lead.address),
      page_model::fromUtf8(lead.contactName),
      page_model::fromUtf8(lead.contactTitle),
      page_model::fromUtf8(lead.contactSource),
      page_model::fromUtf8(lead.contactConfidence),
  };

  const std::string exported = fillTemplate(text, lead);
  const std::string previewed =
      page_model::toUtf8(page_model::fill(page_model::fromUtf8(text), pageLead));
  if (exported != previewed) {
    std::fprintf(stderr, "template fill differs\n  export:  \"%s\"\n  preview: \"%s\"\n",
                 shown(exported).c_str(), shown(previewed).c_str());
    std::abort();
  }
  return 0;
}
