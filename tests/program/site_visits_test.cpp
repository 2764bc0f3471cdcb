// The real binary visiting business web sites after a Google Maps search. The
// page fetcher refuses loopback and private addresses, so the fake sites live
// in a network namespace of the test's own: documentation addresses on its
// loopback device, which the guard lets through, and an /etc/hosts that points
// the sites' names at them and one name at 127.0.0.1, where a recording server
// must never be asked anything. The test starts itself again inside the
// namespace; where namespaces cannot be made it is skipped.
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/json_reader.h"
#include "netns_testing.h"
#include "running_program.h"
#include "search/fake_server_testing.h"

namespace pemberlox::testing {
namespace {

using ::testing::ElementsAre;

constexpr const char* kSerpKey = "test-serp-key";
constexpr const char* kQuery = "plumbers in Austin, TX";

// The namespace's own addresses, one per business site, and the names that
// lead there.
constexpr const char* kJoesAddress = "198.51.100.10";
constexpr const char* kSmilesAddress = "198.51.100.20";
constexpr const char* kLoopback = "127.0.0.1";
constexpr const char* kJoesHost = "joes-plumbing.test";
constexpr const char* kSmilesHost = "www.brightsmiles.test";
constexpr const char* kIntranetHost = "intranet.evil.test";

// Bounds of the run: the whole child, the search job, and how long Bright
// Smiles' contact page is held while the test looks at the job mid-way.
constexpr auto kChildLimit = std::chrono::seconds(90);
constexpr auto kJobLimit = std::chrono::seconds(45);
constexpr auto kHoldLimit = std::chrono::seconds(10);
constexpr auto kPollInterval = std::chrono::milliseconds(20);

std::string html(const std::string& title, const std::string& body) {
  return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + title +
         "</title></head><body>" + body + "</body></html>";
}

// Joe's Plumbing, stored without a scheme: nothing speaks TLS on its port 443
// (a listener hangs up), so its pages are read over http. Its home page links
// to three about pages (the two best ranked are read: meet-the-team, then
// about-us, which sends the fetcher on to the intranet name) and to a contact
// page; the addresses and the owner are on those later pages.
void serveJoes(SiteServer& site) {
  site.page("/",
            html("Joe's Plumbing | Austin plumbers",
                 "<header><nav><a href=\"/\">Home</a> <a href=\"/services\">Services</a> "
                 "<a href=\"/our-story\">Our story</a> <a href=\"/about-us\">About us</a> "
                 "<a href=\"/meet-the-team\">Meet the team</a> "
                 "<a href=\"/contact-joe\">Get in touch</a></nav></header>"
                 "<main><h1>Fast, friendly plumbers in Austin</h1>"
                 "<p>Leaks, drains and water heaters fixed the same day.</p></main>"
                 "<footer><a href=\"https://www.facebook.com/joesplumbingaustin\">Facebook</a> "
                 "<a href=\"https://instagram.com/joesplumbing\">Instagram</a></footer>"));
  site.page("/meet-the-team", html("Meet the team",
                                   "<h1>Meet the team</h1>"
                                   "<p>Joe Smith, Owner</p>"
                                   "<p>Twenty years of fixing Austin's pipes.</p>"));
  site.redirect("/about-us", std::string("http://") + kIntranetHost + "/about-us");
  site.page("/our-story", html("Our story",
                               "<p>Carla Jones, Owner</p>"
                               "<p><a href=\"mailto:story@joes-plumbing.test\">"
                               "story@joes-plumbing.test</a></p>"));
  // Two addresses elsewhere before three of the site's own, five in all.
  site.page(
      "/contact-joe",
      html("Contact Joe's Plumbing",
           "<h1>Contact us</h1><ul>"
           "<li>Parts orders: <a href=\"mailto:billing@partner-supply.test\">billing</a></li>"
           "<li>Warranty: warranty@heater-maker.test</li>"
           "<li>Office: <a href=\"mailto:info@joes-plumbing.test\">info@joes-plumbing.test</a></li>"
           "<li>Joe: joe@joes-plumbing.test</li>"
           "<li>Service calls: service@joes-plumbing.test</li></ul>"));
  site.page("/contact", html("Contact", "<p>fallback@joes-plumbing.test</p>"));
}

// Bright Smiles Dental, stored as "http://www.brightsmiles.test/": its home
// page links nowhere useful, so "/about" and then the contact fallbacks are
// tried; its only addresses are on "/contact", whose answer waits for `hold`.
void serveSmiles(SiteServer& site, Gate& hold) {
  site.page("/", html("Bright Smiles Dental",
                      "<h1>Gentle dentistry for the whole family</h1>"
                      "<p><a href=\"/services\">Our services</a></p><p>Call (512) 555-0142.</p>"));
  site.page("/about",
            html("Bright Smiles Dental",
                 "<script type=\"application/ld+json\">{\"@context\":\"https://schema.org\","
                 "\"@type\":\"Dentist\",\"name\":\"Bright Smiles Dental\",\"founder\":"
                 "{\"@type\":\"Person\",\"name\":\"Grace Chen\"}}</script>"
                 "<p>Caring for Austin smiles since 2009.</p>"));
  site.handle("/contact", [&hold](const httplib::Request&, httplib::Response& res) {
    hold.wait(kHoldLimit);
    res.status = 200;
    res.set_content(html("Contact",
                         "<p>Bookings: frontdesk@dental-booking.test</p>"
                         "<p>Anything else: hello@brightsmiles.test</p>"),
                    "text/html; charset=utf-8");
  });
  site.page("/contact-us", html("Contact", "<p>second@brightsmiles.test</p>"));
}

// One directory page of four businesses: two sites to read, one Facebook page
// that is no site of the business's own, and one name that leads to this machine.
std::string serpAnswer() {
  auto result = [](int n, const std::string& title, const std::string& website) {
    return "{\"title\": \"" + title + "\", \"place_id\": \"ChIJsite" + std::to_string(n) +
           "\", \"address\": \"" + std::to_string(100 + n) +
           " Main St, Austin, TX 78701\", \"phone\": \"(512) 555-" + std::to_string(2000 + n) +
           "\", \"website\": \"" + website +
           "\", \"gps_coordinates\": {\"latitude\": 30.2, \"longitude\": -97.7}}";
  };
  return "{\"local_results\": [" + result(1, "Joe's Plumbing", kJoesHost) + ", " +
         result(2, "Sweet Crumbs Bakery", "https://www.facebook.com/sweetcrumbsbakery") + ", " +
         result(3, "Bright Smiles Dental", std::string("http://") + kSmilesHost + "/") + ", " +
         result(4, "Intranet Plumbing", kIntranetHost) + "]}";
}

// Everything the program talks to inside the namespace. The gate is opened
// before the servers stop, so no held answer keeps a server's shutdown waiting.
struct BusinessSites {
  ~BusinessSites() { hold.open(); }

  Gate hold;
  FakeServer serp;
  std::unique_ptr<SiteServer> joes, smiles, intranet;
  std::unique_ptr<HangUpListener> joesTls;
};

template <typename T>
std::unique_ptr<T> started(Result<std::unique_ptr<T>> r, std::string& error) {
  if (!r) {
    error += r.error().text() + "\n";
    return nullptr;
  }
  return std::move(*r);
}

std::vector<std::string> strings(const JsonValue& array) {
  std::vector<std::string> out;
  for (const JsonValue& v : array.GetArray()) out.emplace_back(v.GetString());
  return out;
}

std::map<std::string, std::string> stringMap(const JsonValue& object) {
  std::map<std::string, std::string> out;
  for (const auto& m : object.GetObject()) out[m.name.GetString()] = m.value.GetString();
  return out;
}

std::string text(const JsonValue& lead, const char* key) {
  return lead.HasMember(key) ? lead[key].GetString() : "";
}

// The test proper, run inside the namespace.
void visitSitesInsideNamespace() {
  BusinessSites sites;
  std::string error;
  sites.joes = started(SiteServer::start(kJoesAddress, 80), error);
  sites.joesTls = started(HangUpListener::start(kJoesAddress, 443), error);
  sites.smiles = started(SiteServer::start(kSmilesAddress, 80), error);
  sites.intranet = started(SiteServer::start(kLoopback, 80), error);
  ASSERT_EQ(error, "") << "the namespace does not hold the sites' addresses";
  serveJoes(*sites.joes);
  serveSmiles(*sites.smiles, sites.hold);
  // Were it ever read, this page would leave its marks on the lead.
  sites.intranet->page("/", html("Intranet",
                                 "<p>admin@intranet.evil.test</p>"
                                 "<a href=\"https://x.com/intranet\">X</a>"));
  sites.intranet->page("/about-us", html("Intranet", "<p>Maria Lopez, Owner</p>"));
  sites.serp.answer("/search.json", 200, serpAnswer());

  TempDir home;
  // The key goes in as clear text; the program protects it on its first save.
  writeFile(home / "data/leads.json",
            std::string(R"({"version": 1, "leads": null, "blocked": null, "searches": {},
                            "settings": {"serpApiKey": ")") +
                kSerpKey + "\"}}");
  setenv("PEMBERLOX_SERPAPI_URL", sites.serp.url("").c_str(), 1);
  RunningProgram program({"-no-window", "-port", "0", "-data", home / "data"}, home.path());
  unsetenv("PEMBERLOX_SERPAPI_URL");
  ASSERT_FALSE(program.waitForAddress().empty()) << program.stderrText();
  const httplib::Headers token = {{"X-Token", program.token()}};

  auto r = program.client().Post(
      "/api/search", token,
      std::string("{\"query\": \"") + kQuery + "\", \"source\": \"google\", \"count\": 10}",
      "application/json");
  ASSERT_TRUE(r);
  ASSERT_EQ(r->status, 200) << r->body;
  JsonDocument startedJob;
  ASSERT_TRUE(parseJSON(r->body, startedJob)) << r->body;
  const std::string jobPath = std::string("/api/jobs/") + startedJob["id"].GetString();

  // Polls the job until `until` holds for it or the job has ended.
  JsonDocument job;
  auto poll = [&](auto until) {
    const auto end = std::chrono::steady_clock::now() + kJobLimit;
    while (std::chrono::steady_clock::now() < end) {
      auto got = program.client().Get(jobPath, token);
      ASSERT_TRUE(got) << jobPath;
      ASSERT_EQ(got->status, 200) << got->body;
      ASSERT_TRUE(parseJSON(got->body, job)) << got->body;
      if (until(job["job"]) || std::string(job["job"]["state"].GetString()) != "running") return;
      std::this_thread::sleep_for(kPollInterval);
    }
    FAIL() << "the search job did not end in time";
  };

  // While Bright Smiles' contact page is held, the other two sites finish and
  // the job says so.
  ASSERT_NO_FATAL_FAILURE(poll([](const JsonValue& j) { return j["checkDone"].GetInt64() >= 2; }));
  EXPECT_STREQ(job["job"]["state"].GetString(), "running");
  EXPECT_STREQ(job["job"]["step"].GetString(), "checking");
  EXPECT_EQ(job["job"]["checkDone"].GetInt64(), 2);
  EXPECT_EQ(job["job"]["checkTotal"].GetInt64(), 3);
  sites.hold.open();

  ASSERT_NO_FATAL_FAILURE(poll([](const JsonValue&) { return false; }));
  ASSERT_STREQ(job["job"]["state"].GetString(), "done") << job["job"]["message"].GetString();
  EXPECT_STREQ(job["job"]["step"].GetString(), "done");
  EXPECT_EQ(job["job"]["checkDone"].GetInt64(), 3);
  EXPECT_EQ(job["job"]["checkTotal"].GetInt64(), 3);

  // What each site was asked. Joe's: https first (one handshake, refused),
  // then the home page over http, the two best-ranked about pages and, no
  // address being found yet, the linked contact page, which ends the search
  // for addresses. Bright Smiles: the fallbacks "/about" and "/contact",
  // where its address turns up, so "/contact-us" is never asked.
  EXPECT_EQ(sites.joesTls->connections(), 1);
  EXPECT_THAT(sites.joes->paths(), ElementsAre("/", "/meet-the-team", "/about-us", "/contact-joe"));
  for (const SiteRequest& req : sites.joes->requests()) EXPECT_EQ(req.host, kJoesHost);
  EXPECT_THAT(sites.smiles->paths(), ElementsAre("/", "/about", "/contact"));
  for (const SiteRequest& req : sites.smiles->requests()) EXPECT_EQ(req.host, kSmilesHost);
  // Neither the lead whose name leads to this machine nor Joe's redirect
  // there reached it.
  EXPECT_EQ(sites.intranet->paths(), std::vector<std::string>{});

  // The store was saved at the end with what the visits found.
  const std::string file = readFile(home / "data/leads.json");
  JsonDocument saved;
  ASSERT_TRUE(parseJSON(file, saved)) << file;
  ASSERT_TRUE(saved["leads"].IsArray()) << file;
  std::map<std::string, const JsonValue*> leads;
  for (const JsonValue& l : saved["leads"].GetArray()) leads[l["name"].GetString()] = &l;
  ASSERT_EQ(leads.size(), 4u) << file;
  for (const char* name :
       {"Joe's Plumbing", "Sweet Crumbs Bakery", "Bright Smiles Dental", "Intranet Plumbing"}) {
    ASSERT_TRUE(leads.count(name)) << name << " missing from " << file;
  }

  const JsonValue& joes = *leads["Joe's Plumbing"];
  EXPECT_TRUE(joes["enriched"].GetBool());
  EXPECT_STREQ(joes["website"].GetString(), kJoesHost);
  // The site's own addresses first, at most four.
  EXPECT_THAT(strings(joes["emails"]),
              ElementsAre("info@joes-plumbing.test", "joe@joes-plumbing.test",
                          "service@joes-plumbing.test", "billing@partner-supply.test"));
  EXPECT_EQ(stringMap(joes["socials"]),
            (std::map<std::string, std::string>{
                {"facebook", "https://www.facebook.com/joesplumbingaustin"},
                {"instagram", "https://instagram.com/joesplumbing"}}));
  EXPECT_EQ(text(joes, "contactName"), "Joe Smith");
  EXPECT_EQ(text(joes, "contactTitle"), "Owner");
  EXPECT_EQ(text(joes, "contactSource"), "http://joes-plumbing.test/meet-the-team");
  EXPECT_EQ(text(joes, "contactConfidence"), "high");

  const JsonValue& smiles = *leads["Bright Smiles Dental"];
  EXPECT_TRUE(smiles["enriched"].GetBool());
  // Own domain is the host without its "www.".
  EXPECT_THAT(strings(smiles["emails"]),
              ElementsAre("hello@brightsmiles.test", "frontdesk@dental-booking.test"));
  EXPECT_EQ(stringMap(smiles["socials"]), (std::map<std::string, std::string>{}));
  EXPECT_EQ(text(smiles, "contactName"), "Grace Chen");
  EXPECT_EQ(text(smiles, "contactTitle"), "Founder");
  EXPECT_EQ(text(smiles, "contactSource"), "http://www.brightsmiles.test/about");
  EXPECT_EQ(text(smiles, "contactConfidence"), "high");

  // A Facebook page says nothing about the business's own site: not visited,
  // but settled, with the page as the bakery's Facebook link.
  const JsonValue& bakery = *leads["Sweet Crumbs Bakery"];
  EXPECT_TRUE(bakery["enriched"].GetBool());
  EXPECT_EQ(strings(bakery["emails"]), std::vector<std::string>{});
  EXPECT_EQ(stringMap(bakery["socials"]),
            (std::map<std::string, std::string>{
                {"facebook", "https://www.facebook.com/sweetcrumbsbakery"}}));
  EXPECT_FALSE(bakery.HasMember("contactName"));

  // Refused, so visited with nothing found.
  const JsonValue& intranet = *leads["Intranet Plumbing"];
  EXPECT_TRUE(intranet["enriched"].GetBool());
  EXPECT_EQ(strings(intranet["emails"]), std::vector<std::string>{});
  EXPECT_EQ(stringMap(intranet["socials"]), (std::map<std::string, std::string>{}));
  EXPECT_FALSE(intranet.HasMember("contactName"));

  // The lead list the interface loads agrees with the file.
  auto listed = program.client().Get("/api/leads", token);
  ASSERT_TRUE(listed);
  ASSERT_EQ(listed->status, 200) << listed->body;
  JsonDocument api;
  ASSERT_TRUE(parseJSON(listed->body, api)) << listed->body;
  ASSERT_TRUE(api.IsArray()) << listed->body;
  ASSERT_EQ(api.Size(), leads.size()) << listed->body;
  for (const JsonValue& l : api.GetArray()) {
    ASSERT_TRUE(leads.count(l["name"].GetString())) << listed->body;
    const JsonValue& inFile = *leads[l["name"].GetString()];
    EXPECT_EQ(l["enriched"].GetBool(), inFile["enriched"].GetBool()) << l["name"].GetString();
    EXPECT_EQ(strings(l["emails"]), strings(inFile["emails"])) << l["name"].GetString();
    EXPECT_EQ(text(l, "contactName"), text(inFile, "contactName")) << l["name"].GetString();
  }
}

TEST(SiteVisits, ReadsBusinessSitesThroughTheAddressGuard) {
  if (getenv(kNamespaceMarker) != nullptr) {
    visitSitesInsideNamespace();
    return;
  }

  const std::string name = "pxsites-" + std::to_string(getpid());
  NamespaceLayout layout;
  layout.addresses = {kJoesAddress, kSmilesAddress};
  layout.hosts = {
      {kJoesHost, kJoesAddress}, {kSmilesHost, kSmilesAddress}, {kIntranetHost, kLoopback}};
  auto ns = NetworkNamespace::make(name, layout);
  if (!ns) GTEST_SKIP() << "network namespaces cannot be made here: " << ns.error().text();

  const ::testing::TestInfo* me = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string filter =
      std::string("--gtest_filter=") + me->test_suite_name() + "." + me->name();
  auto child = (*ns)->run({selfPath(), filter, "--gtest_color=no"}, kChildLimit);
  ASSERT_TRUE(child) << child.error().text();
  ASSERT_TRUE(child->status.has_value()) << "the run inside " << name << " did not end in time:\n"
                                         << child->output;
  ASSERT_EQ(*child->status, 0) << child->output;
  // A filter that matched nothing would end with 0 too.
  EXPECT_NE(child->output.find("[  PASSED  ] 1 test."), std::string::npos)
      << "the run inside " << name << " ran no test:\n"
      << child->output;
}

}  // namespace
}  // namespace pemberlox::testing
