#include "person/structured_data.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "person/person_finder.h"

namespace pemberlox {
namespace {

// Differs from the start URL used in offered(), so the source check there shows that a candidate
// carries the page it was found on and not the site's address.
constexpr const char* kPage = "https://lopezplumbing.com/about";

std::string ld(const std::string& json) {
  return "<html><head><script type=\"application/ld+json\">" + json +
         "</script></head><body><p>Hello</p></body></html>";
}

// The candidates a page's structured data gives, as "name|title|weight".
std::vector<std::string> offered(const std::string& body,
                                 const std::string& business = "Lopez Plumbing") {
  // The business name takes part in the result: words of a candidate's name are held against it,
  // so the same page can give other people under another business.
  personFinder f = newPersonFinder(business, "https://lopezplumbing.com/", {});
  f.scanStructured(body, kPage);
  // One slot per candidate, filled by index below, so the result does not depend on the order in
  // which the map is iterated.
  std::vector<std::string> out(f.cands.size());
  for (const auto& [key, c] : f.cands) {
    EXPECT_EQ(c.person.source, kPage);
    // The order field counts from 1, so the first candidate found goes into out[0]. It has to run
    // from 1 to cands.size() without gaps or repeats, because the index is not checked.
    out[c.order - 1] = c.person.name + "|" + c.person.title + "|" + std::to_string(c.weight);
  }
  return out;
}

using Offers = std::vector<std::string>;

// Each row lists everybody the page must give, in order, so a surplus candidate fails the row just
// as a missing one does. An empty list means that nobody may be offered.
TEST(ScanStructured, WhichPeopleAreOffered) {
  // Without a jobTitle the title comes from the member that holds the Person: "founder" gives
  // "Founder" and "ceo" gives "CEO", while "employee" gives none, hence "Ana Ruiz||3". A Person
  // outside such a member needs a jobTitle of its own to be offered.
  struct Case {
    std::string what, body;
    Offers want;
  } cases[] = {
      {"top-level Person with a job title",
       ld(R"({"@context":"https://schema.org","@type":"Person","name":"Maria Lopez","jobTitle":"owner"})"),
       {"Maria Lopez|Owner|3"}},
      {"top-level Person without one", ld(R"({"@type":"Person","name":"Maria Lopez"})"), {}},
      {"founder of an organisation",
       ld(R"({"@type":"Plumber","name":"Lopez Plumbing","founder":{"@type":"Person","name":"Maria Lopez"}})"),
       {"Maria Lopez|Founder|3"}},
      {"the record's job title wins over the member's",
       ld(R"({"@type":"Plumber","Founders":[{"@type":"Person","name":"Maria Lopez","jobTitle":"President & CEO"}]})"),
       {"Maria Lopez|President & CEO|3"}},
      {"employee without a title",
       ld(R"({"@type":"Plumber","employee":[{"@type":"Person","name":"Ana Ruiz"},{"@type":"Person","name":"Maria Lopez","jobTitle":"Office Manager"}]})"),
       {"Ana Ruiz||3", "Maria Lopez|Office Manager|3"}},
      {"@graph",
       ld(R"({"@context":"https://schema.org","@graph":[{"@type":"WebPage"},{"@type":"Person","name":"Maria Lopez","jobTitle":"Owner"},{"@type":"Person","name":"Ana Ruiz"}]})"),
       {"Maria Lopez|Owner|3"}},
      {"a top-level array",
       ld(R"([{"@type":"Person","name":"Maria Lopez","jobTitle":"CEO"}])"),
       {"Maria Lopez|CEO|3"}},
      {"an unmapped member",
       ld(R"({"@type":"Plumber","contactPoint":{"@type":"Person","name":"Maria Lopez","jobTitle":"Owner"}})"),
       {}},
      {"@type as an array in any case",
       ld(R"({"@type":"Plumber","owner":{"@type":["Thing","PERSON"],"name":"Maria Lopez"}})"),
       {"Maria Lopez|Owner|3"}},
      {"@type nowhere Person",
       ld(R"({"@type":"Plumber","owner":{"@type":["Thing","Organization"],"name":"Maria Lopez"}})"),
       {}},
      {"givenName and familyName",
       ld(R"({"@type":"Plumber","ceo":{"@type":"Person","givenName":" Maria ","familyName":"Lopez"}})"),
       {"Maria Lopez|CEO|3"}},
      {"name as an object and an array",
       ld(R"({"@type":"Plumber","owner":{"@type":"Person","name":[{"name":" Maria Lopez "}]}})"),
       {"Maria Lopez|Owner|3"}},
      {"authors and reviews never, however deep",
       ld(R"({"@type":"Plumber","author":{"@type":"Person","name":"Ana Ruiz","jobTitle":"Owner"},
             "x":{"y":{"Review":[{"author":{"@type":"Person","name":"Eva Diaz"},
                                  "founder":{"@type":"Person","name":"Rosa Vega"}}]}},
             "sponsor":{"owner":{"@type":"Person","name":"Lena Cruz"}}})"),
       {}},
      {"the members of a Person are not walked",
       ld(R"({"@type":"Person","name":"Maria Lopez","jobTitle":"Owner",
             "worksFor":{"@type":"Plumber","founder":{"@type":"Person","name":"Ana Ruiz"}}})"),
       {"Maria Lopez|Owner|3"}},
      {"a business name is no name",
       ld(R"({"@type":"Plumber","owner":{"@type":"Person","name":"Lopez Plumbing"}})"),
       {}},
      {"leading business words go in the lenient check",
       ld(R"({"@type":"Plumber","owner":{"@type":"Person","name":"Welcome Radomir Cortes"}})"),
       {"Radomir Cortes|Owner|3"}},
      {"entities decoded, single-quoted type in capitals",
       "<script type='APPLICATION/LD+JSON'>{&quot;@type&quot;:&quot;Person&quot;,"
       "&quot;name&quot;:&quot;Maria Lopez&quot;,&quot;jobTitle&quot;:&quot;Owner&quot;}</script>",
       {"Maria Lopez|Owner|3"}},
      {"an invalid block is skipped, the next one read",
       ld(R"({"@type":"Person","name":"Ana Ruiz","jobTitle":"Owner",})") +
           ld(R"({"@type":"Person","name":"Maria Lopez","jobTitle":"Owner"})"),
       {"Maria Lopez|Owner|3"}},
      {"text after the value makes a block invalid",
       ld(R"({"@type":"Person","name":"Maria Lopez","jobTitle":"Owner"};)"),
       {}},
      {"no structured data, or some other script",
       "<script>var p={\"@type\":\"Person\",\"name\":\"Maria "
       "Lopez\",\"jobTitle\":\"Owner\"}</script>",
       {}},
  };
  for (const auto& c : cases) {
    // The rows share one EXPECT line, so the trace is what tells which of them failed.
    SCOPED_TRACE(c.what);
    EXPECT_EQ(offered(c.body), c.want);
  }
}

// The words of this business are "acme", "lopez" and "roofing". Both words of "Acme Lopez" are
// among them and "acme" is no known first name, so it is taken for the business; "Maria Lopez"
// shares only "lopez" and stays.
TEST(ScanStructured, AcmeLopezIsTheBusinessOfAcmeLopezRoofing) {
  // Both people stand in one owner array, which also shows that a refused element does not end the
  // search of those after it.
  const std::string page =
      ld(R"({"@type":"RoofingContractor","owner":[{"@type":"Person","name":"Acme Lopez"},
            {"@type":"Person","name":"Maria Lopez"}]})");
  EXPECT_EQ(offered(page, "Acme Lopez Roofing"), (Offers{"Maria Lopez|Owner|3"}));
  // A known first name is let through even with two business words in it.
  EXPECT_EQ(
      offered(ld(R"({"@type":"Roofer","owner":{"@type":"Person","name":"Maria Acme Lopez"}})"),
              "Acme Lopez Roofing"),
      (Offers{"Maria Acme Lopez|Owner|3"}));
}

// A founder nested so that the Person stands at `depth` below the top.
std::string nestedFounder(int depth) {
  std::string json = R"({"@type":"Person","name":"Maria Lopez"})";
  json = std::string(R"({"founder":)").append(json).append("}");  // Person at depth 1
  for (int d = 1; d < depth; ++d) json = std::string(R"({"x":)").append(json).append("}");
  return ld(json);
}

// The depths on both sides of kMaxLDDepth are written out as numbers, so a change of that constant
// has to be made here too.
TEST(ScanStructured, EightLevelsDeepAndNoDeeper) {
  EXPECT_EQ(offered(nestedFounder(1)), (Offers{"Maria Lopez|Founder|3"}));
  EXPECT_EQ(offered(nestedFounder(8)), (Offers{"Maria Lopez|Founder|3"}));
  // One level past the limit, with the same Person that is found at depth 8.
  EXPECT_EQ(offered(nestedFounder(9)), Offers{});
  // Arrays count as levels too.
  EXPECT_EQ(offered(ld(R"({"founder":[[[[[[[[{"@type":"Person","name":"Maria Lopez"}]]]]]]]]})")),
            Offers{});
}

TEST(ScanStructured, HostileNestingNeitherCrashesNorOffers) {
  // The brackets balance, so the text is well-formed JSON and only its depth is extreme. Code that
  // recursed once per level without a limit could run out of stack here.
  const std::string deep = std::string(200000, '[') + std::string(200000, ']');
  // The deep value stands first as the name and then as the "@type", the two members whose values
  // ldString and ldIsPerson look into, and both helpers follow nested arrays.
  EXPECT_EQ(offered(ld(R"({"@type":"Person","jobTitle":"Owner","name":)" + deep + "}")), Offers{});
  EXPECT_EQ(offered(ld(R"({"@type":)" + deep + R"(,"name":"Maria Lopez","jobTitle":"Owner"})")),
            Offers{});
}

TEST(ScanStructured, LongNumbersAndTextAfterTheValue) {
  // Kept without its braces, so that each case can add a member inside the object or text behind
  // it.
  const std::string person = R"("@type":"Person","jobTitle":"Owner","name":"Maria Lopez")";
  // The number sits in a member that has nothing to do with the person. If Maria Lopez goes
  // missing, the whole block was dropped and not just the number.
  auto withNumber = [&](const std::string& number) {
    return offered(ld("{" + person + R"(,"geo":{"latitude":)" + number + "}}"));
  };
  // Numbers of any length that a double holds are read, and the block counts.
  for (const std::string& number :
       std::vector<std::string>{"12345678901234567890123", "0." + std::string(10000, '7'),
                                "4." + std::string(398, '4') + "e-300", "4.9e-324"}) {
    // The message is cut to 40 characters because one of the numbers is 10,002 characters long.
    EXPECT_EQ(withNumber(number), (Offers{"Maria Lopez|Owner|3"})) << number.substr(0, 40);
  }
  // One beyond a double makes the block unreadable, as any other fault does;
  // the first is the input that read out of bounds in the library's conversion.
  EXPECT_EQ(withNumber("99999999999999999999999999999999999999999999999931348623157e308"),
            Offers{});
  // The largest double is about 1.8e308, so this short number is out of range as well: size
  // counts, not length.
  EXPECT_EQ(withNumber("1e400"), Offers{});
  // Anything but white space after the value makes the block invalid.
  EXPECT_EQ(offered(ld("{" + person + "}  \n")), (Offers{"Maria Lopez|Owner|3"}));
  // The trailing text is valid JSON by itself, yet the complete Person before it is lost with the
  // block.
  EXPECT_EQ(offered(ld("{" + person + "} {}")), Offers{});
}

// Both helpers get the same value in each row, as they search differently. In ["Thing",["PeRsOn"]]
// ldString stops at the first element and gives "Thing", while ldIsPerson tries the other elements
// and nested arrays too. The last row is false because ldIsPerson expects the value of "@type",
// not the record around it.
TEST(LdValues, StringAndPerson) {
  struct Case {
    std::string json, text;
    bool person;
  } cases[] = {
      {R"("  Maria Lopez ")", "Maria Lopez", false},
      {R"("person")", "person", true},
      {R"({"name":{"name":"Maria"}})", "Maria", false},
      {R"({"title":"Maria"})", "", false},
      {R"(["Maria","Ana"])", "Maria", false},
      {R"([])", "", false},
      {R"(["Thing",["PeRsOn"]])", "Thing", true},
      {R"(42)", "", false},
      {R"(null)", "", false},
      {R"({"@type":"Person"})", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    JsonDocument doc;
    // Without a parsed document the checks below would mean nothing, so a failure here ends the
    // whole test and leaves the remaining rows unrun.
    ASSERT_TRUE(parseJSON(c.json, doc).has_value());
    EXPECT_EQ(ldString(doc), c.text);
    EXPECT_EQ(ldIsPerson(doc), c.person);
  }
}

}  // namespace
}  // namespace pemberlox
