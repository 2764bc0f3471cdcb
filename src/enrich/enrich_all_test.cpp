/*
 * Runs EnrichAll against a temporary store and a local test server that answers for every made-up
 * host name. Each test stores its leads first, runs the pool over them, then reads the leads back
 * by id and checks them together with the recorded progress calls, the requested paths or the
 * saved file. EnrichAll joins its workers before it returns, so results are read afterwards
 * without further waiting. The tests with timing rely on delayed pages to hold workers busy or to
 * outlast a site's budget.
 */
#include "enrich/enrich_all.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "enrich/site_server_testing.h"
#include "store/temp_dir_testing.h"
#include "store/store_testing.h"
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

  void run(const std::vector<Lead>& leads, const Context& ctx = Context::background(),
           Context::Clock::duration budget = kSiteBudget) {
    EnrichAll(ctx, *store, leads, progress.fn(), poolClient(), budget);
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
  // A shared host or no web site: never visited, never marked.
  for (const Lead& l : {facebook, subdomain, none}) EXPECT_FALSE(stored(l).enriched) << l.name;
  // An entry that names no host is still tried; it fails and counts as visited.
  EXPECT_TRUE(stored(noHost).enriched);
  EXPECT_THAT(stored(noHost).emails, IsEmpty());
  // Five leads go in but two pass the filter, so the total is 2. The count rises under the pool's
  // lock, which fixes this order whichever site finishes first.
  EXPECT_THAT(progress.calls,
              ElementsAre(std::pair<int64_t, int64_t>{1, 2}, std::pair<int64_t, int64_t>{2, 2}));
  // Saved once at the end.
  const std::string file = readBytes(tmp / "leads.json").value_or("");
  // addLead saved the file before the visit, when this address was not yet on the lead, so finding
  // it here takes a save after the visit.
  EXPECT_NE(file.find("info@site0.test"), std::string::npos);
  EXPECT_NE(file.find("Maria Lopez"), std::string::npos);
}

TEST_F(EnrichAllTest, NothingToVisitMeansNoProgressAndNoSave) {
  const Lead facebook = addLead("Facebook Only", "https://facebook.com/joes");
  const Lead linktree = addLead("Link Page", "https://linktr.ee/joes");
  const Lead none = addLead("No Site", "");
  // addLead has already saved, so this is the file as it stood before the run.
  const std::string before = readBytes(tmp / "leads.json").value_or("");

  run({facebook, linktree, none});

  EXPECT_THAT(progress.calls, IsEmpty());
  EXPECT_EQ(readBytes(tmp / "leads.json").value_or(""), before);
  EXPECT_THAT(site.paths(), IsEmpty());
}

TEST_F(EnrichAllTest, WhatAWorkerCatchesIsLoggedAndTheOthersGoOn) {
  site.page("/", mailto("info@site0.test"));
  const Lead a = addLead("Site Zero", site.url(siteName(0)));
  const Lead b = addLead("Site One", site.url(siteName(1)));
  // A plain int is enough: the pool holds its lock during each progress call, and the workers are
  // joined before the value is read.
  int calls = 0;
  ::testing::internal::CaptureStderr();
  EnrichAll(Context::background(), *store, {a, b},
            [&calls](int64_t, int64_t) {
              // Throws on the first report only. By then that site's visit is stored and counted,
              // so both leads end up enriched and the second report still comes.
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
// read, every lead counts as enriched and progress reaches the total.
TEST_F(EnrichAllTest, EndedContextStillMarksEveryLead) {
  site.page("/", mailto("office@plumbing.test"));
  std::vector<Lead> leads;
  for (int n = 0; n < 3; ++n) {
    leads.push_back(addLead("Business " + std::to_string(n), site.url(siteName(n))));
  }
  Context ended = Context::background().withCancel();
  // Cancelled before the run, so each home page fetch fails and an empty result is stored for the
  // lead.
  ended.cancel();

  run(leads, ended);

  EXPECT_THAT(site.paths(), IsEmpty());
  for (const Lead& l : leads) {
    EXPECT_TRUE(stored(l).enriched);
    EXPECT_THAT(stored(l).emails, IsEmpty());
  }
  // Stops the test here if nothing was reported, because back() on an empty vector is undefined.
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
