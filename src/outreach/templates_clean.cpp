#include "outreach/templates_clean.h"

#include <set>
#include <string>

#include "base/code_points.h"
#include "base/ids.h"
#include "base/white_space.h"

namespace pemberlox {

Result<std::vector<EmailTemplate>> cleanTemplates(const std::vector<EmailTemplate>& list) {
  if (list.empty()) return fail(Error::user(std::string(kNoTemplatesMessage)));
  if (list.size() > kMaxTemplates) return fail(Error::user(std::string(kTooManyTemplatesMessage)));

  std::vector<EmailTemplate> out;
  out.reserve(list.size());
  // The ids given so far, fresh ones included, so that a later template can
  // neither repeat a sent id nor one drawn for an earlier template.
  std::set<std::string, std::less<>> given;
  for (const EmailTemplate& t : list) {
    EmailTemplate c;
    c.name = firstCodePoints(trimSpace(t.name), kMaxTemplateNameChars);
    if (c.name.empty()) c.name = kUntitledTemplate;
    c.subject = firstCodePoints(trimSpace(t.subject), kMaxTemplateSubjectChars);
    c.body = firstCodePoints(t.body, kMaxTemplateBodyChars);
    c.id = trimSpace(t.id);
    if (c.id.empty() || c.id.size() > kMaxTemplateIdBytes || given.contains(c.id)) c.id = newID();
    given.insert(c.id);
    out.push_back(std::move(c));
  }
  return out;
}

}  // namespace pemberlox
