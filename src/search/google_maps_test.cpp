/*
 * Checks a Google Maps search from the parameters sent to the leads and continuation that come
 * back. Tests on the fixture go through the real HTTP client to a local server, so they can also
 * look at the query as it was sent. The SerpPage tests hand a status and body straight to
 * serpPageFromAnswer and need no server. The endpoints are process-wide state, so the fixture
 * redirects them for one test at a time and puts them back afterwards. A recurring check is that
 * the key never turns up in a continuation or an error text.
 */
#include "search/google_maps.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "base/white_space.h"
#include "search/fake_server_testing.h"
#include "search/serp_error.h"
#include "search/serp_lead.h"

namespace pemberlox {
namespace {

using testing::FakeServer;
using testing::ScopedEndpoints;

// Long enough that its last four characters may stay visible in a masked error, so a test may
// expect …-123 but never the whole key.
constexpr const char* kKey = "SECRET-key-123";
// The user-facing sentences are written out again here, so a change of wording in the program has
// to be repeated in the tests.
constexpr const char* kNoKeyMsg = "Add your free SerpApi key in Settings to search Google Maps.";
constexpr const char* kUsedUp =
    "Your SerpApi searches for this month are used up. They refill on your plan's renewal date, "
    "or you can switch to OpenStreetMap for now.";
constexpr const char* kBadKey = "SerpApi didn't accept your key. Open Settings and paste it again.";

// A place left at 0,0 counts as one without coordinates when the centre is worked out.
struct Place {
  std::string title;
  double lat = 0, lng = 0;
};

// A SerpApi answer with these places as "local_results" and `extra` members
// ("\"serpapi_pagination\": {...}") after them.
std::string answerWith(const std::vector<Place>& places, const std::string& extra = "") {
  // Titles and extra go into the JSON unescaped, so a quote or backslash in them must already be
  // escaped by the caller.
  std::string body = R"({"search_metadata": {"status": "Success"}, "local_results": [)";
  for (size_t i = 0; i < places.size(); ++i) {
    if (i) body += ",";
    body += fmt::format(
        R"({{"position": {}, "title": "{}", "place_id": "P{}", "gps_coordinates": {{"latitude": {}, "longitude": {}}}}})",
        i + 1, places[i].title, i, places[i].lat, places[i].lng);
  }
  body += "]";
  // The comma is added here, so extra must not begin with one.
  if (!extra.empty()) body += "," + extra;
  return body + "}";
}

// Lays the places on a diagonal so that latitude and longitude have different averages. From (10,
// 20), twenty places run from (10, 20) to (29, 1), and mixing up the two axes would show in the
// centre.
std::vector<Place> numbered(int n, double lat, double lng) {
  std::vector<Place> out;
  for (int i = 0; i < n; ++i) out.push_back({"Shop " + std::to_string(i), lat + i, lng - i});
  return out;
}

// The order of the two members matters: eps takes its addresses from server, so server must exist
// first. On the way out eps goes first and restores the saved endpoints while the server still
// runs. That also undoes a setEndpoints made inside a test.
class GoogleMapsTest : public ::testing::Test {
 protected:
  FakeServer server;
  ScopedEndpoints eps{server};

  Result<Page> search(const std::string& query, const std::string& next = "",
                      const std::string& key = kKey) {
    return searchGoogleMaps(Context::background(), key, query, next);
  }
};

// The empty request list shows that the key is checked before anything is sent, not after a
// refused request.
TEST_F(GoogleMapsTest, AKeyOfSpacesSendsNothing) {
  for (const char* key : {"", "   ", " \t "}) {
    auto r = search("plumbers in Austin", "", key);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().userMsg(), kNoKeyMsg);
  }
  EXPECT_TRUE(server.requests().empty());
}

// Blanks around the key matter only for the emptiness check. Here they must survive, so each outer
// blank arrives as a plus sign. The parameters come in alphabetical order because FormValues is a
// sorted map.
TEST_F(GoogleMapsTest, AFreshSearchAsksForTheFirstPageWithTheKeyAsSaved) {
  server.answer("/search.json", 200, answerWith({{"Joe's", 1, 2}}));
  auto r = search("plumbers in Austin, TX", "", " SECRET-key-123 ");
  ASSERT_TRUE(r) << r.error().text();
  auto reqs = server.requests();
  ASSERT_EQ(reqs.size(), 1u);
  EXPECT_EQ(reqs[0].method, "GET");
  EXPECT_EQ(reqs[0].path, "/search.json");
  EXPECT_EQ(reqs[0].query,
            "api_key=+SECRET-key-123+&engine=google_maps&hl=en&q=plumbers+in+Austin%2C+TX&type="
            "search");
  EXPECT_EQ(reqs[0].header("User-Agent"), "Pemberlox/1.0 (desktop lead finder)");
  EXPECT_EQ(r->cost, 1);
  // One result is fewer than the twenty of a full page, and there is no next link, so the search
  // ends here.
  EXPECT_EQ(r->nextParams, "");
  ASSERT_EQ(r->leads.size(), 1u);
}

// The stored parameters replace the fresh ones entirely: the query argument is ignored and no hl
// is filled in. They are decoded and encoded again, which is why the shuffled input arrives
// sorted.
TEST_F(GoogleMapsTest, AContinuationIsUsedWholeWithOnlyTheKeyAdded) {
  server.answer("/search.json", 200, answerWith({}));
  // An old key in the continuation is replaced, never sent alongside.
  auto r = search("ignored text",
                  "type=search&q=coffee+shops&ll=%4021.3%2C-157.8%2C14z&start=40&engine=google_"
                  "maps&api_key=OLD&API_KEY=OLDER&extra=1");
  ASSERT_TRUE(r) << r.error().text();
  auto reqs = server.requests();
  ASSERT_EQ(reqs.size(), 1u);
  EXPECT_EQ(reqs[0].query,
            "api_key=SECRET-key-123&engine=google_maps&extra=1&ll=%4021.3%2C-157.8%2C14z&q=coffee+"
            "shops&start=40&type=search");
}

// Parsing fails before the request is built, and the parse error is handed on unchanged. That
// makes it a plain error where a SerpApi problem would be a user error.
TEST_F(GoogleMapsTest, AContinuationThatNoLongerParsesIsItsOwnError) {
  auto r = search("x in y", "q=%zz");
  ASSERT_FALSE(r);
  EXPECT_FALSE(r.error().isUser());
  EXPECT_EQ(r.error().text(), "invalid URL escape \"%zz\"");
  EXPECT_TRUE(server.requests().empty());
}

// The last spelling, api%5Fkey, becomes api_key only once decoded, so the key has to be removed
// after the link is parsed. Searching the raw link for the name would miss it.
TEST_F(GoogleMapsTest, SerpApisNextLinkIsStoredWithoutTheKey) {
  // However the link spells the key's name.
  for (const char* name : {"api_key", "API_KEY", "Api_Key", "api%5Fkey"}) {
    server.answer(
        "/search.json", 200,
        answerWith(numbered(20, 10, 20),
                   std::string(R"("serpapi_pagination": {"next": "https://serpapi.com/search.json?)"
                               R"(engine=google_maps&)") +
                       name +
                       R"(=SECRET-key-123&hl=en&ll=%4040.7455096%2C-74.0083012%2C14z)"
                       R"(&q=Coffee&start=20&type=search"})"));
    auto r = search("Coffee");
    ASSERT_TRUE(r) << name << ": " << r.error().text();
    EXPECT_EQ(r->nextParams,
              "engine=google_maps&hl=en&ll=%4040.7455096%2C-74.0083012%2C14z&q=Coffee&start=20&"
              "type=search")
        << name;
    // The page is full, yet the continuation above is SerpApi's own: a next link takes precedence
    // over one built around the centre.
    EXPECT_EQ(r->leads.size(), 20u);
  }

  // A link that is no address leaves no continuation, and none of our own.
  server.answer("/search.json", 200,
                answerWith(numbered(20, 10, 20), R"("serpapi_pagination": {"next": "::nope"})"));
  // Twenty placed results would be enough for a continuation of our own, but a next link that is
  // present, even a useless one, rules that out.
  auto bad = search("Coffee");
  ASSERT_TRUE(bad) << bad.error().text();
  EXPECT_EQ(bad->nextParams, "");
}

// The error text is looked at before the status, so 200 and 400 give the same empty page. The odd
// capitals show that the match ignores case, and the next link is dropped because the page is
// returned before it is read.
TEST_F(GoogleMapsTest, NoResultsIsAnEmptyPageThatCostsOneSearch) {
  for (int status : {200, 400}) {
    server.answer("/search.json", status,
                  R"({"error": "Google Maps HASN'T Returned Any Results for this query.",
                      "serpapi_pagination": {"next": "https://serpapi.com/search.json?start=20"}})");
    auto r = search("unicorn groomers in Nowhere");
    ASSERT_TRUE(r) << status << ": " << r.error().text();
    EXPECT_TRUE(r->leads.empty());
    EXPECT_EQ(r->nextParams, "");
    EXPECT_EQ(r->cost, 1);
  }
}

// Covers how status and error text together choose the sentence. The server keeps one answer per
// path, so each case replaces the one before it.
TEST_F(GoogleMapsTest, FailuresBecomeOneSentenceWithoutTheKey) {
  struct Case {
    int status;
    std::string body;
    std::string message;
  };
  // A bare 429 or 401 is enough by itself, and 401 outweighs an unfamiliar error text. With status
  // 200 the wording decides instead. The 503 case carries three good places, which must be thrown
  // away because only a 200 may yield leads.
  const std::vector<Case> cases = {
      {429, "", kUsedUp},
      {200, R"({"error": "Your account has run out of searches."})", kUsedUp},
      {401, "", kBadKey},
      {401, R"({"error": "Something odd"})", kBadKey},
      {200, R"({"error": "INVALID API KEY. Your API key should be here: ..."})", kBadKey},
      {400, R"({"error": "Missing query `q` parameter."})",
       "SerpApi: Missing query `q` parameter."},
      {500, "", "SerpApi didn't answer (status 500). Try again in a minute."},
      {502, "<html>Bad gateway</html>",
       "SerpApi didn't answer (status 502). Try again in a minute."},
      {503, answerWith(numbered(3, 1, 1)),
       "SerpApi didn't answer (status 503). Try again in a minute."},
      // SerpApi's own text can echo the request.
      {400, R"({"error": "Invalid request for api_key=SECRET-key-123 (engine google_maps)."})",
       "SerpApi: Invalid request for api_key=…-123 (engine google_maps)."},
  };
  for (const auto& c : cases) {
    server.answer("/search.json", c.status, c.body);
    auto r = search("plumbers in Austin");
    ASSERT_FALSE(r) << c.status << " " << c.body;
    EXPECT_EQ(r.error().userMsg(), c.message) << c.status << " " << c.body;
    // text() is checked besides userMsg(), since a key kept out of the sentence shown could still
    // sit in the other text.
    EXPECT_EQ(r.error().text().find(kKey), std::string::npos);
  }
}

// A masked key leaves a tail of at most four characters and at most half its length, rounded down:
// eight characters show four, five show two, three show one and one shows none.
TEST(SerpError, BlanksTheKeyOutOfWhatItPassesOn) {
  struct Case {
    std::string key, text, want;
  };
  // In the second case the encoded form goes together with its outer plus signs, while the plain
  // form is found without the saved blanks. In the abab case, masking just the first match of
  // ababab as …ab would give …abab, which holds the key again, so the expected result is only ab.
  const std::vector<Case> cases = {
      {"0123456789abcdef", "bad api_key=0123456789abcdef, and 0123456789abcdef again",
       "bad api_key=…cdef, and …cdef again"},
      // Saved with blanks, sent encoded, echoed either way.
      {" k+y/0123456789 ", "got api_key=+k%2By%2F0123456789+ from k+y/0123456789",
       "got api_key=…6789 from …6789"},
      {"SECRET-key-123", "nothing of it here", "nothing of it here"},
      // A short key never shows more than half of itself.
      {"abcdefgh", "key abcdefgh", "key …efgh"},
      {"abcde", "key abcde", "key …de"},
      {"abc", "key abc", "key …c"},
      {"x", "key x", "key …"},
      // A key that repeats itself cannot come back across the mark.
      {"abab", "ababab", "ab"},
      {"", "api_key= was empty", "api_key= was empty"},
      {"   ", "api_key=+++ was blank", "api_key=+++ was blank"},
  };
  for (const auto& c : cases) {
    const std::string got = blankKey(c.text, c.key);
    EXPECT_EQ(got, c.want) << c.key;
    // A blank key trims to an empty string, which find reports at position 0 of any text, so the
    // check below would fail for no reason.
    if (!trimSpace(c.key).empty()) {
      // Looks at the finished text as a whole, because the key could also form anew where a
      // visible tail meets the text after it.
      EXPECT_EQ(got.find(trimSpace(c.key)), std::string::npos) << c.key;
    }
  }
  // The sentence made of an answer is blanked the same way; the ones the
  // program writes itself never hold SerpApi's text.
  auto page = serpPageFromAnswer(400, R"({"error": "Unknown engine for api_key=abcdef123456"})",
                                 {{"api_key", {"abcdef123456"}}}, "q");
  // The key to mask comes from the api_key entry of the parameters passed in, the same ones the
  // request would be sent with.
  ASSERT_FALSE(page);
  EXPECT_EQ(page.error().userMsg(), "SerpApi: Unknown engine for api_key=…3456");
  EXPECT_EQ(page.error().text(), "SerpApi: Unknown engine for api_key=…3456");
}

TEST_F(GoogleMapsTest, NoAnswerIsTheUnreachableSentence) {
  int port;
  {
    // Lives only long enough to be given a free port. Once this block ends the server is gone, so
    // connecting to that port should be refused at once instead of waiting for a time limit.
    FakeServer gone;
    // Relies on url("") being the scheme, the host and then the port, so cutting off the fixed
    // prefix leaves the number.
    port = std::stoi(gone.url("").substr(std::string("http://127.0.0.1:").size()));
  }
  Endpoints e = endpoints();
  e.serpSearch = "http://127.0.0.1:" + std::to_string(port) + "/search.json";
  setEndpoints(e);
  auto r = search("plumbers in Austin");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().userMsg(), "Couldn't reach SerpApi. Check your internet connection.");
  // The client's own error is replaced by the fixed sentence, so no detail of the failed request
  // can carry the key out.
  EXPECT_EQ(r.error().text().find(kKey), std::string::npos);
}

// The peer's connection opens but no byte ever comes back, so only the time limit or the caller's
// context can end the request.
TEST_F(GoogleMapsTest, TheCallersContextEndsARequestThatGetsNoAnswer) {
  testing::SilentPeer peer;
  Endpoints e = endpoints();
  e.serpSearch = peer.url("/search.json");
  setEndpoints(e);
  Context ctx = Context::background().withCancel();
  // The lambda holds its own copy of the context, and the test relies on cancelling that copy
  // ending the request made with ctx.
  std::thread canceller([ctx] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ctx.cancel();
  });
  const auto start = std::chrono::steady_clock::now();
  auto r = searchGoogleMaps(ctx, kKey, "plumbers in Austin", "");
  // Joined before the first assertion: a failing ASSERT returns from the test, and destroying a
  // thread that is still joinable ends the whole program.
  canceller.join();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().userMsg(), "Couldn't reach SerpApi. Check your internet connection.");
  // Five seconds leaves room for a slow machine but is far below the client's 45-second limit, so
  // passing means the cancel ended the request and not the timeout.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

// With status 200 and no readable error, an undecodable body counts as a search that found nothing
// and still costs one. The same kind of page with status 502 is a failure in the test above.
TEST_F(GoogleMapsTest, ABodyThatIsNotJsonOrIsCutAtTheLimitHasNoResults) {
  // Valid JSON once whole, but longer than the limit: what is read does not parse.
  std::string huge =
      answerWith(numbered(20, 5, 5), R"("padding": ")" + std::string(kSerpAnswerLimit, 'p') + "\"");
  // The array is valid JSON but not an object. The huge body has padding as long as the limit
  // itself, so its closing quote and brace fall beyond it; the client reports the cut body as a
  // success and the decoder then rejects it.
  for (const std::string& body : {std::string("<html>oops</html>"), std::string("[1, 2]"), huge}) {
    server.answer("/search.json", 200, body);
    auto r = search("plumbers in Austin");
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_TRUE(r->leads.empty());
    EXPECT_EQ(r->nextParams, "");
    EXPECT_EQ(r->cost, 1);
  }
}

// The single place is used only because the list of results is empty, and one result is far from a
// full page.
TEST_F(GoogleMapsTest, PlaceResultsAloneGiveOneLeadAndNoContinuation) {
  server.answer("/search.json", 200,
                R"({"local_results": [], "place_results": {"title": "Honolulu Coffee",
                    "place_id": "ChIJ1", "gps_coordinates": {"latitude": 21.3, "longitude": -157.8}}})");
  auto r = search("Honolulu Coffee");
  ASSERT_TRUE(r) << r.error().text();
  ASSERT_EQ(r->leads.size(), 1u);
  EXPECT_EQ(r->leads[0].name, "Honolulu Coffee");
  EXPECT_EQ(r->nextParams, "");
}

// Mirrors the encoded form of the continuation built around the centre, with %40 for the at sign
// and %2C for the commas. The query is pasted in as it is, so it must need no encoding.
std::string ownContinuation(const std::string& query, double lat, double lng, int start) {
  return fmt::format(
      "engine=google_maps&hl=en&ll=%40{:.6f}%2C{:.6f}%2C11z&q={}&start={}&type=search", lat, lng,
      query, start);
}

TEST_F(GoogleMapsTest, AFullPageWithoutALinkGoesOnAroundTheResultsCentre) {
  // Twenty places at (10+i, 20-i): the centre is (19.5, 10.5).
  std::vector<Place> twenty = numbered(20, 10, 20);
  // The full-page check counts results before untitled ones are dropped, so this page still goes
  // on although it gives only 19 leads.
  std::vector<Place> untitled = twenty;
  untitled[3].title = "";
  // Counting the extra place in the average would move the centre from (19.5, 10.5) to about
  // (18.57, 10). It still becomes a lead, hence 21.
  std::vector<Place> someAtZero = twenty;
  someAtZero.push_back({"Nowhere", 0, 0});  // left out of the centre
  struct Case {
    const char* name;
    std::vector<Place> places;
    std::string continuation;
    std::string next;
    size_t leads;
  };
  // The next start is the current one plus 20, and 100 is the last allowed: 80 leads to 100, but
  // 100 would lead to 120 and stops. A missing or unreadable start gives 20. The stored
  // continuations here lack engine and hl, which the new one has all the same, as it is built from
  // fresh parameters and not copied.
  const std::vector<Case> cases = {
      {"fresh", twenty, "", ownContinuation("tacos", 19.5, 10.5, 20), 20},
      {"counts an untitled result", untitled, "", ownContinuation("tacos", 19.5, 10.5, 20), 19},
      {"ignores 0,0 in the centre", someAtZero, "", ownContinuation("tacos", 19.5, 10.5, 20), 21},
      {"from start 40", twenty, "q=tacos&start=40", ownContinuation("tacos", 19.5, 10.5, 60), 20},
      {"from start 80", twenty, "q=tacos&start=80", ownContinuation("tacos", 19.5, 10.5, 100), 20},
      {"start not a number", twenty, "q=tacos&start=abc", ownContinuation("tacos", 19.5, 10.5, 20),
       20},
      {"no further than start 100", twenty, "q=tacos&start=100", "", 20},
      {"all at 0,0", std::vector<Place>(20, Place{"Zero", 0, 0}), "", "", 20},
      {"19 results", numbered(19, 10, 20), "", "", 19},
  };
  for (const auto& c : cases) {
    server.answer("/search.json", 200, answerWith(c.places));
    auto r = search("tacos", c.continuation);
    ASSERT_TRUE(r) << c.name << ": " << r.error().text();
    EXPECT_EQ(r->nextParams, c.next) << c.name;
    EXPECT_EQ(r->leads.size(), c.leads) << c.name;
    EXPECT_EQ(r->nextParams.find(kKey), std::string::npos);
  }
}

TEST(SerpPage, TheCentreIsWrittenWithSixDecimalsAndItsSign) {
  std::vector<Place> places(20, Place{"West", -33.8688197, 151.2092955});
  // The one differing place brings the mean longitude to 151.20929545, just under the halfway
  // point, so it rounds to 151.209295 without doubt. The mean latitude, -33.86881973, rounds to
  // -33.868820 and keeps its last zero.
  places[0] = {"East", -33.8688203, 151.2092945};
  auto page = serpPageFromAnswer(200, answerWith(places), {}, "cafes in Sydney");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->nextParams,
            "engine=google_maps&hl=en&ll=%40-33.868820%2C151.209295%2C11z&q=cafes+in+Sydney&start="
            "20&type=search");
}

// Follows the fields of a result into a lead, above all the many forms of data_cid. The large one
// exceeds a signed 64-bit integer and has more digits than a double can hold, so it must come
// through digit for digit.
TEST(SerpPage, LeadsFromResults) {
  const std::string body = R"({"local_results": [
    {"title": "  Joe's Plumbing\u00a0", "place_id": "ChIJ-joe", "data_cid": 1234,
     "address": "1 Main St, Austin, TX", "phone": "(512) 555-0100", "website": "https://joe.example/",
     "rating": 4.5, "reviews": 120, "type": "Plumber", "types": ["Contractor"],
     "gps_coordinates": {"latitude": 30.25, "longitude": -97.75}},
    {"title": "Big cid", "data_cid": 17275891497484116547, "types": ["Plumber", "Contractor"]},
    {"title": "Float cid", "data_cid": 1.5e3, "type": ""},
    {"title": "String cid", "data_cid": "987", "place_id": "ChIJ-s"},
    {"title": "True cid", "data_cid": true, "place_id": "ChIJ-t"},
    {"title": "Nothing"},
    {"title": ""}
  ]})";
  auto page = serpPageFromAnswer(200, body, {}, "plumbers in Austin");
  ASSERT_TRUE(page);
  // Seven results give six leads, as the one with an empty title is skipped.
  ASSERT_EQ(page->leads.size(), 6u);
  const Lead& joe = page->leads[0];
  // The title loses its outer white space, the no-break space at its end included.
  EXPECT_EQ(joe.name, "Joe's Plumbing");
  EXPECT_EQ(joe.category, "Plumber");
  EXPECT_EQ(joe.address, "1 Main St, Austin, TX");
  EXPECT_EQ(joe.phone, "(512) 555-0100");
  EXPECT_EQ(joe.website, "https://joe.example/");
  EXPECT_EQ(joe.rating, 4.5);
  EXPECT_EQ(joe.reviews, 120);
  EXPECT_EQ(joe.cid, "1234");
  EXPECT_EQ(joe.mapsUrl, "https://maps.google.com/?cid=1234");
  EXPECT_EQ(joe.lat, 30.25);
  EXPECT_EQ(joe.lng, -97.75);
  EXPECT_EQ(joe.source, "google");
  EXPECT_EQ(joe.placeId, "ChIJ-joe");
  EXPECT_EQ(joe.query, "plumbers in Austin");
  EXPECT_TRUE(joe.id.empty());
  EXPECT_TRUE(joe.status.empty());

  struct Want {
    const char* cid;
    const char* link;
    const char* category;
  };
  // In the order of the leads after Joe's. 1.5e3 is written out as 1500, and a cid given as text
  // is preferred to the place id for the link. The value true is no cid, so that link falls back
  // to the place id; with neither there is no link.
  const std::vector<Want> want = {
      {"17275891497484116547", "https://maps.google.com/?cid=17275891497484116547", "Plumber"},
      {"1500", "https://maps.google.com/?cid=1500", ""},
      {"987", "https://maps.google.com/?cid=987", ""},
      {"", "https://www.google.com/maps/place/?q=place_id:ChIJ-t", ""},
      {"", "", ""},
  };
  // Lead 0 is Joe's, checked above, so row i belongs to lead i + 1.
  for (size_t i = 0; i < want.size(); ++i) {
    const Lead& l = page->leads[i + 1];
    EXPECT_EQ(l.cid, want[i].cid) << l.name;
    EXPECT_EQ(l.mapsUrl, want[i].link) << l.name;
    EXPECT_EQ(l.category, want[i].category) << l.name;
  }
}

// Web sites and categories as current answers give them, in a list of
// results and as the one place of a single-place answer alike.
TEST(SerpPage, WebSitesAndCategoriesOfEitherAnswerShape) {
  struct Case {
    const char* fields;
    const char* website;
    const char* category;
  };
  // A Google redirect, relative or with its host, is replaced by its decoded q target, but only
  // when that target is a web address; the same path on another host stays as it is. For the
  // category, a list under type gives its first non-empty text, and types is consulted only when
  // type yields nothing.
  const std::vector<Case> cases = {
      {R"("website": "/url?q=https://www.example-bakery.fr/&opi=79508299&sa=U&ved=0ahUKE&usg=AOvV")",
       "https://www.example-bakery.fr/", ""},
      {R"("website": "https://www.google.com/url?q=https%3A%2F%2Fdeli.example%2Fmenu%3Fday%3D1&sa=D")",
       "https://deli.example/menu?day=1", ""},
      {R"("website": "/url?q=/maps/place/elsewhere&sa=U")", "/url?q=/maps/place/elsewhere&sa=U",
       ""},
      {R"("website": "https://shop.example/url?q=https://other.example/")",
       "https://shop.example/url?q=https://other.example/", ""},
      {R"("type": ["Used car dealer", "Auto broker"])", "", "Used car dealer"},
      {R"("type": [3, "", "Auto broker"], "types": ["Car dealer"])", "", "Auto broker"},
      {R"("type": [], "types": ["Car dealer"])", "", "Car dealer"},
      {R"("type": [7], "types": ["Car dealer"])", "", "Car dealer"},
      {R"("type": "Bakery", "types": ["Cafe"])", "", "Bakery"},
  };
  for (const auto& c : cases) {
    const std::string place = std::string(R"({"title": "Shop", )") + c.fields + "}";
    // Runs every case through both shapes, so the two cannot drift apart in how they read a place.
    for (const std::string& body : {R"({"local_results": [)" + place + "]}",
                                    R"({"local_results": [], "place_results": )" + place + "}"}) {
      auto page = serpPageFromAnswer(200, body, {}, "q");
      ASSERT_TRUE(page) << body;
      ASSERT_EQ(page->leads.size(), 1u) << body;
      EXPECT_EQ(page->leads[0].website, c.website) << body;
      EXPECT_EQ(page->leads[0].category, c.category) << body;
    }
  }
}

// Each field is decoded on its own, so one bad value must not cost the lead or the page. The bare
// 42 and the title that is a list give no lead, which leaves two of the four entries.
TEST(SerpPage, AValueOfTheWrongTypeLeavesOnlyThatFieldEmpty) {
  const std::string body = R"({"local_results": [
    {"title": "Odd", "rating": "4.5", "reviews": 4.5, "phone": 5551234, "website": "https://odd.example",
     "gps_coordinates": "here", "types": [7, "Bakery"], "address": "2 Elm St"},
    42,
    {"title": ["not", "text"]},
    {"title": "Fine", "rating": 3, "reviews": 9, "gps_coordinates": {"latitude": "1", "longitude": 2}}
  ], "serpapi_pagination": {"next": 5}})";
  auto page = serpPageFromAnswer(200, body, {}, "q");
  ASSERT_TRUE(page);
  ASSERT_EQ(page->leads.size(), 2u);
  const Lead& odd = page->leads[0];
  EXPECT_EQ(odd.name, "Odd");
  EXPECT_EQ(odd.rating, 0);
  // The count must be a whole number: 4.5 is dropped, not rounded.
  EXPECT_EQ(odd.reviews, 0);
  EXPECT_EQ(odd.phone, "");
  EXPECT_EQ(odd.website, "https://odd.example");
  EXPECT_EQ(odd.address, "2 Elm St");
  // Unlike a list under type, types is not searched past its first element, so Bakery is not
  // picked up.
  EXPECT_EQ(odd.category, "");  // the first of "types" was not text
  EXPECT_EQ(odd.lat, 0);
  const Lead& fine = page->leads[1];
  EXPECT_EQ(fine.rating, 3);
  EXPECT_EQ(fine.reviews, 9);
  // The coordinates are judged one by one: the latitude given as text is lost while the longitude
  // beside it is kept.
  EXPECT_EQ(fine.lat, 0);
  EXPECT_EQ(fine.lng, 2);

  // A wrong "local_results" or "error" leaves the rest standing.
  auto other = serpPageFromAnswer(
      200, R"({"error": {"code": 1}, "local_results": "none", "place_results": {"title": "Solo"}})",
      {}, "q");
  // An error that is not text counts as no error, and a list of results that is not a list counts
  // as empty, which is what lets the single place through.
  ASSERT_TRUE(other);
  ASSERT_EQ(other->leads.size(), 1u);
  EXPECT_EQ(other->leads[0].name, "Solo");
}

}  // namespace
}  // namespace pemberlox
