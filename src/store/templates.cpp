/*
 * Builds the list of starter templates from fixed texts and a legacy subject and body. The legacy
 * pair is compared with the built-in defaults to decide whether it goes first as a template of its
 * own; the three starters follow in a fixed order. The public default subject and body are the
 * ones the first starter uses, so the two cannot drift apart. Placeholders in braces are copied as
 * they stand, not filled in here.
 */
#include "store/templates.h"

namespace pemberlox {

namespace {

constexpr std::string_view kMyTemplateID = "my-template";
constexpr std::string_view kMyTemplateName = "My template";

// The bodies end with blanks that the user is meant to fill in; the last line
// has two spaces on each side of the bar.
constexpr std::string_view kFirstContactBody =
    "Hi {first_name},\n\nI came across {business} while looking at {category} businesses in "
    "{city}, and wanted to reach out.\n\n[One or two sentences about what you offer and how it "
    "helps a business like theirs.]\n\nWould you be open to a quick 15-minute call this "
    "week?\n\nThanks,\n[Your name]\n[Your business]\n[Phone]  |  [Website]";

// Legacy bodies are compared with this text byte for byte, so any edit here, even to a space,
// would make an untouched earlier default count as the user's own.
constexpr std::string_view kFirstContactBodyHiThere =
    "Hi there,\n\nI came across {business} while looking at {category} businesses in "
    "{city}, and wanted to reach out.\n\n[One or two sentences about what you offer and how it "
    "helps a business like theirs.]\n\nWould you be open to a quick 15-minute call this "
    "week?\n\nThanks,\n[Your name]\n[Your business]\n[Phone]  |  [Website]";

constexpr std::string_view kFollowUpBody =
    "Hi {first_name},\n\nI wanted to follow up on my note from last week. I know things get busy "
    "at {business}.\n\n[One sentence on the main way you help businesses like theirs.]\n\nWould a "
    "quick 15-minute call this week or next work for you? If now isn't a good time, just let me "
    "know and I won't keep reaching out.\n\nThanks,\n[Your name]\n[Your business]\n[Phone]  |  "
    "[Website]";

constexpr std::string_view kOfferDemoBody =
    "Hi {first_name},\n\nI work with {category} businesses in {city}, and I'd love to show you "
    "how [what you offer] could work for {business}.\n\nWould you be open to a short demo? It "
    "takes about 15 minutes, and I can work around your schedule.\n\nThanks,\n[Your name]\n[Your "
    "business]\n[Phone]  |  [Website]";

}  // namespace

const std::string_view kDefaultSubject = "Quick question for {business}";
const std::string_view kDefaultBody = kFirstContactBody;
const std::string_view kEarlierDefaultBody = kFirstContactBodyHiThere;

std::vector<EmailTemplate> starterTemplates(const std::string& legacySubject,
                                            const std::string& legacyBody) {
  std::vector<EmailTemplate> out;
  // Empty means nothing to carry over. The match is exact: the default body with one space added
  // already counts as the user's own.
  const bool ownBody =
      !legacyBody.empty() && legacyBody != kDefaultBody && legacyBody != kEarlierDefaultBody;
  const bool ownSubject = !legacySubject.empty() && legacySubject != kDefaultSubject;
  if (ownBody || ownSubject) {
    // One own half is enough, and an empty other half takes its default: "Hello again" with no
    // body gets the current default body. A body equal to the earlier default is kept as it is
    // here, "Hi there," included.
    out.push_back({std::string(kMyTemplateID), std::string(kMyTemplateName),
                   legacySubject.empty() ? std::string(kDefaultSubject) : legacySubject,
                   legacyBody.empty() ? std::string(kDefaultBody) : legacyBody});
  }
  out.push_back({"first-contact", "First contact", std::string(kDefaultSubject),
                 std::string(kFirstContactBody)});
  out.push_back({"follow-up", "Follow-up", "Following up, {business}", std::string(kFollowUpBody)});
  out.push_back(
      {"offer-demo", "Offer a demo", "A quick demo for {business}?", std::string(kOfferDemoBody)});
  return out;
}

}  // namespace pemberlox
