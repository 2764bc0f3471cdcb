/*
 * Runs searchOSM against a local fake HTTP server and checks the requests it sends, the Overpass
 * query text, the sentences shown on failure and the order of the leads. A test sets the answer to
 * "/search" (the place lookup) and then to "/api/interpreter" (the Overpass query), because a
 * search makes its requests in that order and stops when the first one yields no usable place. The
 * fixture supplies the server and helpers that read back what it recorded. Expected sentences and
 * queries are written out in full, so a change of wording or of the query template must be
 * repeated here.
 */
#include "search/osm_search.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "search/fake_server_testing.h"
#include "search/form_values.h"
#include "search/osm_score.h"

namespace pemberlox {
namespace {

using testing::FakeServer;
using testing::ScopedEndpoints;

constexpr const char* kUnreachable =
    "Couldn't reach OpenStreetMap. Check your internet connection.";
constexpr const char* kBusy =
    "OpenStreetMap is busy right now. Wait a minute and try again, or search a smaller area.";
constexpr const char* kTooBig =
    "That area is too big for OpenStreetMap to search at once. Try a city instead of a state.";
constexpr const char* kUnfinished =
    "OpenStreetMap couldn't finish the search. Try again, or search a smaller area.";

// The id 123 shows up in the expected query as area 3600000123, which is 3600000000 + 123. The
// point and the bounding box have no effect there, since a relation is searched by its area.
constexpr const char* kRelation =
    R"([{"place_id": 1, "osm_type": "relation", "osm_id": 123, "lat": "30.2711286",
        "lon": "-97.7436995", "boundingbox": ["30.09", "30.51", "-97.93", "-97.56"],
        "display_name": "Austin, Travis County, Texas, United States"}])";

// GoogleTest builds a new fixture for each TEST_F, so the recorded requests of one test are not
// seen by the next. Rounds of a loop inside one test do share them.
class OsmSearchTest : public ::testing::Test {
 protected:
  FakeServer server;
  // Must stay declared after `server`: members are built in declaration order and this one takes
  // the server. Destruction runs in reverse, so it goes before the server does.
  ScopedEndpoints eps{server};

  Result<Page> search(const std::string& query) { return searchOSM(Context::background(), query); }
  // The Overpass query text of the last request to the interpreter.
  std::string lastQuery() {
    auto reqs = server.requests();
    // Goes backwards so that a test searching in a loop gets the query of the current round, not
    // of the first one.
    for (auto it = reqs.rbegin(); it != reqs.rend(); ++it) {
      if (it->path != "/api/interpreter") continue;
      auto form = parseQuery(it->body);
      EXPECT_TRUE(form);
      // EXPECT_TRUE records a failure but carries on, so this test is what keeps an undecodable
      // body from being dereferenced. ASSERT_TRUE cannot be used here, as it needs a function
      // returning void.
      if (!form || (*form)["data"].size() != 1) return "";
      return (*form)["data"][0];
    }
    return "";
  }
  size_t overpassRequests() {
    size_t n = 0;
    // The comparison counts as 1 or 0, so `n` grows only for Overpass requests and place lookups
    // are left out.
    for (const auto& r : server.requests()) n += r.path == "/api/interpreter";
    return n;
  }
};

TEST_F(OsmSearchTest, ASearchWithoutPlaceOrKindSendsNothing) {
  struct Case {
    const char* query;
    const char* message;
  };
  // "in Austin" has no words before "in" and gets the sentence about the place, while "the best
  // shops in Miami" has a place but no word that names a kind of business.
  for (const Case& c : {
           Case{"bakeries", "Add a place to your search, like \"bakeries in Austin, TX\"."},
           Case{"in Austin", "Add a place to your search, like \"bakeries in Austin, TX\"."},
           Case{"the best shops in Miami",
                "Add the kind of business you want, like \"plumbers in Miami\"."},
       }) {
    auto r = search(c.query);
    ASSERT_FALSE(r) << c.query;
    EXPECT_EQ(r.error().userMsg(), c.message);
  }
  // Checked once after the loop, which covers all three queries: they are refused before even the
  // place lookup.
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(OsmSearchTest, ARelationIsSearchedAsItsArea) {
  server.answer("/search", 200, kRelation);
  // An empty element list is a successful search without leads, not an error.
  server.answer("/api/interpreter", 200, R"({"version": 0.6, "elements": []})");
  auto r = search("plumbers in Austin, TX");
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_TRUE(r->leads.empty());
  EXPECT_EQ(r->cost, 0);
  EXPECT_EQ(r->nextParams, "");

  auto reqs = server.requests();
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_EQ(reqs[0].method, "GET");
  EXPECT_EQ(reqs[0].path, "/search");
  // The place goes out as typed after "in", form-encoded: the comma becomes %2C and the space a
  // plus sign.
  EXPECT_EQ(reqs[0].query, "format=jsonv2&limit=1&q=Austin%2C+TX");
  EXPECT_EQ(reqs[0].header("Accept-Language"), "en");
  EXPECT_EQ(reqs[0].header("User-Agent"), "Pemberlox/1.0 (desktop lead finder)");
  EXPECT_EQ(reqs[1].method, "POST");
  EXPECT_EQ(reqs[1].header("Content-Type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(reqs[1].header("User-Agent"), "Pemberlox/1.0 (desktop lead finder)");
  EXPECT_FALSE(reqs[1].has("Accept-Language"));
  // "plumbers" is searched by its stem "plumb". The name line also demands one of the business
  // keys, since a name alone could belong to anything; the other four match a business key and
  // demand a name.
  EXPECT_EQ(lastQuery(),
            "[out:json][timeout:90];area(3600000123)->.a;(\n"
            "nwr[\"name\"~\"plumb\",i][~\"^(shop|office|craft|amenity|healthcare|company|tourism|"
            "leisure|club)$\"~\".\"](area.a);\n"
            "nwr[\"shop\"~\"plumb\",i][\"name\"](area.a);\n"
            "nwr[\"craft\"~\"plumb\",i][\"name\"](area.a);\n"
            "nwr[\"office\"~\"plumb\",i][\"name\"](area.a);\n"
            "nwr[\"amenity\"~\"plumb\",i][\"name\"](area.a);\n"
            ");out center tags 400;");
}

TEST_F(OsmSearchTest, AWayOrNodeIsSearchedAroundItsPoint) {
  // Neither type has an area to search, so both must give the same query around the point.
  for (const char* type : {"way", "node"}) {
    server.answer("/search", 200,
                  std::string(R"([{"osm_type": ")") + type +
                      R"(", "osm_id": 99, "lat": "21.3069440", "lon": "-157.8583330"}])");
    server.answer("/api/interpreter", 200, R"({"elements": []})");
    auto r = search("hair salons near Honolulu");
    ASSERT_TRUE(r) << r.error().text();
    // No area statement precedes the opening bracket here. The coordinates keep their final zero
    // (21.3069440) because they are copied as text; passing them through a double would lose it.
    // The two stems are joined as "hair|salon", so either one is enough for a match.
    EXPECT_EQ(lastQuery(),
              "[out:json][timeout:90];(\n"
              "nwr[\"name\"~\"hair|salon\",i][~\"^(shop|office|craft|amenity|healthcare|company|"
              "tourism|leisure|club)$\"~\".\"](around:20000,21.3069440,-157.8583330);\n"
              "nwr[\"shop\"~\"hair|salon\",i][\"name\"](around:20000,21.3069440,-157.8583330);\n"
              "nwr[\"craft\"~\"hair|salon\",i][\"name\"](around:20000,21.3069440,-157.8583330);\n"
              "nwr[\"office\"~\"hair|salon\",i][\"name\"](around:20000,21.3069440,-157.8583330);\n"
              "nwr[\"amenity\"~\"hair|salon\",i][\"name\"](around:20000,21.3069440,-157.8583330);\n"
              ");out center tags 400;")
        << type;
  }
}

TEST_F(OsmSearchTest, APlaceNominatimCannotGiveIsNotFound) {
  const char* notFound =
      "OpenStreetMap couldn't find the place \"Atlantis\". Try a city and state, like \"Honolulu, "
      "HI\".";
  struct Case {
    int status;
    const char* body;
  };
  // Besides empty, unreadable and failed answers, the table holds values of the wrong JSON type:
  // an id sent as text and coordinates sent as numbers. All end in the same sentence, which names
  // the place the user typed.
  for (const Case& c : {
           Case{200, "[]"},
           Case{200, "<html>maintenance</html>"},
           Case{200, R"({"error": "Unable to geocode"})"},
           Case{500, ""},
           Case{200, R"([{"osm_type": "node", "osm_id": "7", "lat": "1", "lon": "2"}])"},
           Case{200, R"([{"osm_type": "node", "osm_id": 7, "lat": 1.5, "lon": 2.5}])"},
           // Coordinates that would rewrite the query are refused, not sent.
           Case{200, R"([{"osm_type": "node", "osm_id": 7, "lat": "1,2);out;(", "lon": "2"}])"},
       }) {
    server.answer("/search", c.status, c.body);
    auto r = search("bakers in Atlantis");
    ASSERT_FALSE(r) << c.body;
    EXPECT_EQ(r.error().userMsg(), notFound) << c.body;
  }
  // The server has recorded every round by now, so zero means that none of these answers led to an
  // Overpass query.
  EXPECT_EQ(overpassRequests(), 0u);
}

TEST_F(OsmSearchTest, OverpassFailures) {
  // Set once, outside the loop: the place lookup succeeds in every round and only the Overpass
  // answer varies.
  server.answer("/search", 200, kRelation);
  struct Case {
    int status;
    std::string body;
    std::string message;
  };
  // The rows also fix which sign wins. Status 504 means busy even with a well-formed body, while
  // 400 with a readable body is judged by its remark. One tag that is not text ("level": 2) fails
  // the whole answer. A runtime error discards the elements sent with it; a timeout asks for a
  // smaller area and other causes give the unfinished sentence. The last remark starts with a
  // space and capitals, so neither may matter.
  const std::vector<Case> cases = {
      {429, "", kBusy},
      {504, R"({"elements": []})", kBusy},
      {200, "<html>Error</html>",
       "OpenStreetMap sent back something unexpected (status 200). Try again, or search a smaller "
       "area."},
      {500, "",
       "OpenStreetMap sent back something unexpected (status 500). Try again, or search a "
       "smaller area."},
      {200, R"({"elements": [{"type": "node", "id": 1, "tags": {"name": "X", "level": 2}}]})",
       "OpenStreetMap sent back something unexpected (status 200). Try again, or search a smaller "
       "area."},
      {200, R"({"elements": "none"})",
       "OpenStreetMap sent back something unexpected (status 200). Try again, or search a smaller "
       "area."},
      {200,
       R"({"elements": [{"type": "node", "id": 1, "tags": {"name": "Plumb Co"}}],
           "remark": "runtime error: Query timed out in \"query\" at line 3 after 46 seconds."})",
       kTooBig},
      {200, R"({"elements": [], "remark": "runtime error: Timeout"})", kTooBig},
      // Any other query the server gave up on is cut short, whatever came with it.
      {200,
       R"({"elements": [{"type": "node", "id": 1, "tags": {"name": "Plumb Co"}}],
           "remark": "runtime error: Query run out of memory in \"query\" at line 3 using about 2048 MB of RAM."})",
       kUnfinished},
      {400, R"({"elements": [], "remark": " Runtime Error: open64: 0 Success /osm3s_osm_base"})",
       kUnfinished},
  };
  for (const auto& c : cases) {
    server.answer("/api/interpreter", c.status, c.body);
    auto r = search("plumbers in Austin");
    ASSERT_FALSE(r) << c.status << " " << c.body;
    EXPECT_EQ(r.error().userMsg(), c.message) << c.status << " " << c.body;
  }
}

TEST_F(OsmSearchTest, OtherRemarksAndStatusesStillGiveTheirElements) {
  server.answer("/search", 200, kRelation);
  // The first remark lacks "runtime error" and the second has it only further in, so only a remark
  // that begins with it may fail the search. An empty remark counts as none.
  for (const char* remark : {"runtime remark: timed-out is not said here",
                             "remark: the runtime error of an earlier query", ""}) {
    // Status 400 alone is no failure as long as the body decodes.
    for (int status : {200, 400}) {
      server.answer("/api/interpreter", status, std::string(R"({"remark": ")") + remark + R"(",
                        "elements": [{"type": "node", "id": 1, "tags": {"name": "Plumb Co"}}]})");
      auto r = search("plumbers in Austin");
      ASSERT_TRUE(r) << status << " " << remark << ": " << r.error().text();
      // Must be an ASSERT, because the next line indexes the first lead.
      ASSERT_EQ(r->leads.size(), 1u);
      EXPECT_EQ(r->leads[0].name, "Plumb Co");
    }
  }
}

TEST_F(OsmSearchTest, NoAnswerIsTheUnreachableSentence) {
  int port;
  {
    // Lives only to the end of this block; its port number is kept so that the search can then be
    // sent to a server that is gone.
    FakeServer gone;
    // With an empty path the address ends in the port, so cutting off the scheme and host leaves
    // just its digits.
    port = std::stoi(gone.url("").substr(std::string("http://127.0.0.1:").size()));
  }
  const std::string closed = "http://127.0.0.1:" + std::to_string(port);
  // Works on a copy of the current endpoints; nothing changes until setEndpoints is called.
  Endpoints e = endpoints();
  e.nominatimSearch = closed + "/search";
  setEndpoints(e);
  auto r = search("plumbers in Austin");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().userMsg(), kUnreachable);

  // An Overpass that never answers is given up when the caller's context ends.
  testing::SilentPeer peer;
  server.answer("/search", 200, kRelation);
  // The place lookup has to work again, otherwise the search would end there and never wait on the
  // silent Overpass.
  e.nominatimSearch = server.url("/search");
  e.overpassInterpreter = peer.url("/api/interpreter");
  setEndpoints(e);
  // Calls searchOSM directly because the fixture's helper passes a context without a deadline. The
  // 300 ms bound how long the silent peer can hold the test.
  r = searchOSM(Context::background().withTimeout(std::chrono::milliseconds(300)),
                "plumbers in Austin");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().userMsg(), kUnreachable);
}

TEST_F(OsmSearchTest, BestMatchesComeFirstAndTiesKeepTheirOrder) {
  server.answer("/search", 200, kRelation);
  server.answer("/api/interpreter", 200, R"({"elements": [
    {"type": "node", "id": 1, "tags": {"name": "Salon One"}},
    {"type": "node", "id": 2, "tags": {"name": "Beauty Bar", "shop": "beauty"}},
    {"type": "node", "id": 3, "tags": {"name": "Hair Co", "shop": "salon",
                                      "website": "https://hair.example", "phone": "555"}},
    {"type": "node", "id": 4, "tags": {"name": "Salon Two"}},
    {"type": "node", "id": 5, "tags": {"name": "HAIRHAIR salonSalon", "shop": "hairdresser"}}
  ]})");
  auto r = search("hair salons in Denver");
  ASSERT_TRUE(r) << r.error().text();
  std::vector<std::string> names;
  for (const auto& l : r->leads) names.push_back(l.name);
  // By score: 5, 4, then 1 for each of the two salons, then 0. The salons tie and keep the order
  // of the answer, id 1 before id 4, so the sort has to be stable.
  EXPECT_EQ(names, (std::vector<std::string>{"HAIRHAIR salonSalon", "Hair Co", "Salon One",
                                             "Salon Two", "Beauty Bar"}));
  EXPECT_EQ(r->leads[0].query, "hair salons in Denver");

  auto keywords = keywordMatcher("hair|salon");
  // Must hold before the matcher is used for the scores below.
  ASSERT_TRUE(keywords->ok());
  // Two matches between name and category, a website and a phone.
  EXPECT_EQ(leadScore(r->leads[1], *keywords), 4);
  // "HAIRHAIR salonSalon Hairdresser": five matches that do not overlap.
  EXPECT_EQ(leadScore(r->leads[0], *keywords), 5);
  // A score of zero puts a lead last but does not drop it: Overpass returned it, so it stays in
  // the list.
  EXPECT_EQ(leadScore(r->leads[4], *keywords), 0);
}

}  // namespace
}  // namespace pemberlox
