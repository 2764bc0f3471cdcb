#include "enrich/enrich_all.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/files_testing.h"
#include "enrich/site_server_testing.h"
#include "store/store_testing.h"
#include "store/temp_dir_testing.h"
#include "store/test_store_testing.h"

namespace pemberlox {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// More sites than kEnrichWorkers, so four of the ten have to wait for a slot. The resolver knows
// only the names for 0 to kSites - 1.
constexpr int kSites = 10;

std::string siteName(int n) {
  return "site" + std::to_string(n) + ".test";
}

PageClient& poolClient() {
  static PageClient client = [] {
    std::map<std::string, std::vector<std::string>> names;
    for (int n = 0; n < kSites; ++n) names[siteName(n)] = {"127.0.0.1"};
    return PageClient(allowOwnServer(), fixedResolver(names));
  }();
  return client;
}

std::string mailto(const std::string& address) {
  return "<a href=\"mailto:" + address + "\">" + address + "</a>";
}

// Records the progress calls; EnrichAll makes them one at a time.
struct ProgressLog {
  std::mutex mu;
  std::vector<std::pair<int64_t, int64_t>> calls;
  // The returned function keeps a pointer to this log, so the log must outlive the run.
  ProgressFn fn() {
    return [this](int64_t done, int64_t total) {
      std::lock_guard lock(mu);
      calls.emplace_back(done, total);
    };
  }
};

class EnrichAllTest : public ::testing::Test {
 protected:
  void SetUp() override {
    store = openTestStore(tmp.path(), tmp / "secret.key");
    ASSERT_TRUE(store);
  }

  // Stores a lead with this name and web site and saves; gives it as stored.
  Lead addLead(const std::string& name, const std::string& website) {
    Lead l;
    l.name = name;
    l.website = website;
    StoreTesting t(*store);
    EXPECT_TRUE(t.add(l));
    EXPECT_TRUE(t.save());
    return l;
  }

  // Gives a fresh copy from the store. The Lead that addLead returned is a separate copy and does
  // not show what a run changed. The id must exist, as the result is dereferenced unchecked.
  Lead stored(const Lead& l) { return *store->GetLead(l.id); }

  std::optional<Status> run(const std::vector<Lead>& leads,
                            const Context& ctx = Context::background(),
                            Context::Clock::duration budget = kSiteBudget) {
    return EnrichAll(ctx, *store, leads, progress.fn(), poolClient(), budget);
  }

  // Declared before the store so that it is destroyed after it: the directory outlasts the store
  // that uses it.
  TempDir tmp;
  std::unique_ptr<Store> store;
  TestSite site;
  ProgressLog progress;
};

TEST_F(EnrichAllTest, VisitsOwnSitesAndStoresWhatTheyGave) {
  site.page("/", "<p>Call us</p>" + mailto("info@site0.test") +
                     "<a href=\"https://instagram.com/siteZero\">Instagram</a>"
                     "<p>Maria Lopez, Owner</p>");
  const Lead own = addLead("Site Zero Plumbing", site.url(siteName(0)));
  const Lead facebook = addLead("Facebook Only", "https://www.facebook.com/joes");
  const Lead subdomain = addLead("Mobile Facebook", "m.facebook.com/joes");
  const Lead none = addLead("No Site", "");
  const Lead noHost = addLead("Broken Entry", "http:///nothing");

  run({own, facebook, subdomain, none, noHost});

  const Lead got = stored(own);
  EXPECT_TRUE(got.enriched);
  EXPECT_THAT(got.emails, ElementsAre("info@site0.test"));
  EXPECT_EQ(got.socials.at("instagram"), "https://instagram.com/siteZero");
  EXPECT_EQ(got.contactName, "Maria Lopez");
  EXPECT_EQ(got.contactTitle, "Owner");
  EXPECT_EQ(got.contactSource, site.url(siteName(0)));
  // A Facebook page is no site of the business's own: not visited (progress
  // counts the visits only), settled with the page as the business's
  // Facebook link.
  EXPECT_TRUE(stored(facebook).enriched);
  EXPECT_EQ(stored(facebook).socials,
            (std::map<std::string, std::string>{{"facebook", "https://www.facebook.com/joes"}}));
  EXPECT_TRUE(stored(subdomain).enriched);
  EXPECT_EQ(stored(subdomain).socials,
            (std::map<std::string, std::string>{{"facebook", "https://m.facebook.com/joes"}}));
  // No web site: nothing to check, nothing marked.
  EXPECT_FALSE(stored(none).enriched);
  // An entry that names no host is still tried; it fails and counts as visited.
  EXPECT_TRUE(stored(noHost).enriched);
  EXPECT_THAT(stored(noHost).emails, IsEmpty());
  EXPECT_THAT(progress.calls,
              ElementsAre(std::pair<int64_t, int64_t>{1, 2}, std::pair<int64_t, int64_t>{2, 2}));
  // Saved once at the end.
  const std::string file = readBytes(tmp / "leads.json").value_or("");
  EXPECT_NE(file.find("info@site0.test"), std::string::npos);
  EXPECT_NE(file.find("Maria Lopez"), std::string::npos);
}

// A web site on a shared host says nothing about the business's own site:
// the lead counts as visited with nothing found, and when the host is a
// social network the page is the business's link there. Nothing is
// requested, progress stays silent (it counts visits), and the store is saved.
TEST_F(EnrichAllTest, SharedHostsAreSettledWithoutAVisit) {
  struct Case {
    std::string website;
    std::map<std::string, std::string> socials;  // after the call
    std::map<std::string, std::string> before = {};
  } cases[] = {
      {"https://www.facebook.com/sweetcrumbs",
       {{"facebook", "https://www.facebook.com/sweetcrumbs"}}},
      // No scheme: read as https, as a visit would; the fragment goes.
      {"  m.facebook.com/sweetcrumbs/#about ",
       {{"facebook", "https://m.facebook.com/sweetcrumbs/"}}},
      // Some pages are named only by their query.
      {"https://www.facebook.com/profile.php?id=100063512345678",
       {{"facebook", "https://www.facebook.com/profile.php?id=100063512345678"}}},
      {"https://web.facebook.com/sweetcrumbs",
       {{"facebook", "https://web.facebook.com/sweetcrumbs"}}},
      {"https://uk.linkedin.com/company/sweet-crumbs",
       {{"linkedin", "https://uk.linkedin.com/company/sweet-crumbs"}}},
      {"https://Instagram.com/sweetcrumbs", {{"instagram", "https://Instagram.com/sweetcrumbs"}}},
      {"http://twitter.com/sweetcrumbs", {{"x", "http://twitter.com/sweetcrumbs"}}},
      {"https://www.yelp.com/biz/sweet-crumbs-austin",
       {{"yelp", "https://www.yelp.com/biz/sweet-crumbs-austin"}}},
      // An existing link for the service stays.
      {"https://facebook.com/new",
       {{"facebook", "https://facebook.com/old"}},
       {{"facebook", "https://facebook.com/old"}}},
      // No profile: the service's own home page, a share button.
      {"https://www.facebook.com/", {}},
      {"https://www.facebook.com/sharer/sharer.php?u=https://sweetcrumbs.test", {}},
      // Shared hosts that are no social network.
      {"https://linktr.ee/sweetcrumbs", {}},
      {"https://sites.google.com/view/sweetcrumbs", {}},
  };
  std::vector<Lead> leads;
  for (const Case& c : cases) {
    Lead l;
    l.name = "Sweet Crumbs " + std::to_string(leads.size());
    l.website = c.website;
    l.socials = c.before;
    StoreTesting t(*store);
    EXPECT_TRUE(t.add(l));
    leads.push_back(l);
  }
  const std::optional<Status> saved = run(leads);

  ASSERT_TRUE(saved);
  EXPECT_TRUE(*saved);
  EXPECT_THAT(site.paths(), IsEmpty());
  auto reopened = openTestStore(tmp.path(), tmp / "secret.key");
  ASSERT_TRUE(reopened);
  for (size_t i = 0; i < leads.size(); ++i) {
    SCOPED_TRACE(cases[i].website);
    const std::optional<Lead> got = reopened->GetLead(leads[i].id);
    ASSERT_TRUE(got);
    EXPECT_TRUE(got->enriched);
    EXPECT_EQ(got->socials, cases[i].socials);
    EXPECT_THAT(got->emails, IsEmpty());
    EXPECT_EQ(got->contactName, "");
  }
  EXPECT_THAT(progress.calls, IsEmpty());
}

TEST_F(EnrichAllTest, NoWebSiteMeansNoProgressAndNoSave) {
  const Lead none = addLead("No Site", "");
  const Lead other = addLead("Nor This One", "");
  const std::string before = readBytes(tmp / "leads.json").value_or("");

  EXPECT_FALSE(run({none, other}));

  EXPECT_THAT(progress.calls, IsEmpty());
  EXPECT_EQ(readBytes(tmp / "leads.json").value_or(""), before);
  EXPECT_FALSE(stored(none).enriched);
}

// The save at the end is given back; the leads stay enriched in memory.
TEST_F(EnrichAllTest, AFailedSaveIsGivenBack) {
  TempDir dir;
  FaultyFiles files;
  auto opened = OpenStore(dir.path(), StoreEnv{&files, dir / "secret.key"});
  ASSERT_TRUE(opened) << opened.error().text();
  Store& st = **opened;
  Lead l;
  l.name = "Sweet Crumbs";
  l.website = "https://www.facebook.com/sweetcrumbs";
  {
    StoreTesting t(st);
    ASSERT_TRUE(t.add(l));
  }
  files.failWritesAfter(0);

  const std::optional<Status> saved = EnrichAll(Context::background(), st, {l}, progress.fn());

  ASSERT_TRUE(saved);
  ASSERT_FALSE(*saved);
  EXPECT_EQ(saved->error().shown(), "write leads.json.tmp: no space left on device");
  EXPECT_TRUE(st.GetLead(l.id)->enriched);
}

TEST_F(EnrichAllTest, WhatAWorkerCatchesIsLoggedAndTheOthersGoOn) {
  site.page("/", mailto("info@site0.test"));
  const Lead a = addLead("Site Zero", site.url(siteName(0)));
  const Lead b = addLead("Site One", site.url(siteName(1)));
  int calls = 0;
  ::testing::internal::CaptureStderr();
  EnrichAll(
      Context::background(), *store, {a, b},
      [&calls](int64_t, int64_t) {
        if (++calls == 1) throw std::runtime_error("progress display gone");
      },
      poolClient());
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_THAT(log, testing::HasSubstr("enrichment: progress report after"));
  EXPECT_THAT(log, testing::HasSubstr(": progress display gone"));
  EXPECT_EQ(calls, 2);
  EXPECT_TRUE(stored(a).enriched);
  EXPECT_TRUE(stored(b).enriched);
}

// Ten sites with six workers: the first six start together, the seventh only
// when one of them has finished, and progress counts 1 to 10.
TEST_F(EnrichAllTest, SixSitesAtOnce) {
  // Atomic because a progress call reads it while requests for other sites may be raising it.
  std::atomic<int> started{0};
  site.onRequest = [&](const std::string& path) {
    // Only the home page counts, since each visit also asks for the fallback "/about" and would
    // otherwise be counted twice.
    if (path == "/") ++started;
  };
  // The delay keeps the first visits open long enough for all six to have made their request
  // before any of them reports.
  site.page("/", TestSite::Page{mailto("office@plumbing.test"), 200, "text/html", 300ms});
  std::vector<Lead> leads;
  for (int n = 0; n < kSites; ++n) {
    leads.push_back(addLead("Business " + std::to_string(n), site.url(siteName(n))));
  }
  std::vector<int> startedAtProgress;
  EnrichAll(
      Context::background(), *store, leads,
      [&](int64_t done, int64_t total) {
        // The reporting worker still holds its slot, which goes back only when work() ends. At the
        // fourth report at most three slots have been returned, so at most 3 + 6 = 9 sites have
        // started.
        startedAtProgress.push_back(started.load());
        progress.fn()(done, total);
      },
      poolClient());

  ASSERT_EQ(progress.calls.size(), size_t{kSites});
  for (int k = 0; k < kSites; ++k) {
    EXPECT_EQ(progress.calls[k], (std::pair<int64_t, int64_t>{k + 1, kSites}));
    // Sites finished so far (k) plus at most six running.
    EXPECT_LE(startedAtProgress[k], k + kEnrichWorkers) << "at progress " << k + 1;
  }
  EXPECT_EQ(startedAtProgress[0], kEnrichWorkers) << "the first six start together";
  EXPECT_EQ(started.load(), kSites);
  for (const Lead& l : leads) EXPECT_THAT(stored(l).emails, ElementsAre("office@plumbing.test"));
}

// A search that runs out of time still passes every lead through: nothing is
// read, every lead counts as enriched and progress reaches the total. A shared
// host needs no visit and is settled the same.
TEST_F(EnrichAllTest, EndedContextStillMarksEveryLead) {
  site.page("/", mailto("office@plumbing.test"));
  std::vector<Lead> leads;
  for (int n = 0; n < 3; ++n) {
    leads.push_back(addLead("Business " + std::to_string(n), site.url(siteName(n))));
  }
  leads.push_back(addLead("Facebook Only", "https://www.facebook.com/joes"));
  Context ended = Context::background().withCancel();
  ended.cancel();

  const std::optional<Status> saved = run(leads, ended);

  ASSERT_TRUE(saved);
  EXPECT_TRUE(*saved);
  EXPECT_THAT(site.paths(), IsEmpty());
  for (const Lead& l : leads) {
    EXPECT_TRUE(stored(l).enriched);
    EXPECT_THAT(stored(l).emails, IsEmpty());
  }
  ASSERT_FALSE(progress.calls.empty());
  EXPECT_EQ(progress.calls.back(), (std::pair<int64_t, int64_t>{3, 3}));
}

// A slow site is cut off by its own budget, keeping what its earlier pages gave.
TEST_F(EnrichAllTest, SiteBudgetEndsASlowSite) {
  site.page("/", "<a href=\"https://www.facebook.com/slowshop\">Facebook</a>");
  // The home page links to no about page, so the visit falls back to this path. Its 10 s delay far
  // exceeds the 400 ms budget, so the address on it must not turn up.
  site.page("/about", TestSite::Page{mailto("late@site0.test"), 200, "text/html", 10s});
  const Lead slow = addLead("Slow Shop", site.url(siteName(0)));
  const auto start = std::chrono::steady_clock::now();

  run({slow}, Context::background(), 400ms);

  // The limit leaves slack above the 400 ms budget yet stays below the 10 s that waiting for the
  // page would take.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
  const Lead got = stored(slow);
  EXPECT_TRUE(got.enriched);
  EXPECT_EQ(got.socials.at("facebook"), "https://www.facebook.com/slowshop");
  EXPECT_THAT(got.emails, IsEmpty());
}

}  // namespace
}  // namespace pemberlox
