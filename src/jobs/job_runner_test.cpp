#include "jobs/job_runner.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "base/files_testing.h"
#include "search/google_maps.h"
#include "store/dedupe.h"
#include "store/store.h"
#include "store/store_testing.h"
#include "store/temp_dir_testing.h"
#include "store/test_store_testing.h"

namespace pemberlox {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::IsEmpty;

// Bounds the polling loops below, so that a job that never ends is reported as a test failure
// instead of being polled for ever.
constexpr auto kWaitLimit = seconds(10);

// A business whose only duplicate keys are its place id and, when given, its phone.
Lead biz(const std::string& pid, const std::string& phone = "") {
  // The id stays empty: a lead gets one when it is stored, which lets the tests tell a pending
  // lead (empty id) from a stored one.
  Lead l;
  l.name = "Business " + pid;
  l.placeId = pid;
  l.phone = phone;
  l.source = "google";
  return l;
}

// The range is half-open: bizRange(0, 3) gives p0, p1 and p2. Neighbouring ranges such as (0, 20)
// and (20, 30) therefore share no place id, and no lead of one is skipped as a duplicate of the
// other.
std::vector<Lead> bizRange(int from, int to) {
  std::vector<Lead> out;
  for (int i = from; i < to; ++i) out.push_back(biz("p" + std::to_string(i)));
  return out;
}

// With the defaults, the page has no continuation, which exhausts the search, and it adds 1 to the
// job's searchesUsed.
Page page(std::vector<Lead> leads, std::string next = "", int64_t cost = 1) {
  Page p;
  p.leads = std::move(leads);
  p.nextParams = std::move(next);
  p.cost = cost;
  return p;
}

// Keeps the order of the leads, so comparing the result checks order as well as membership. Place
// ids are chosen by the tests, whereas stored ids are not known beforehand.
std::vector<std::string> placeIds(const std::vector<Lead>& leads) {
  std::vector<std::string> out;
  for (const Lead& l : leads) out.push_back(l.placeId);
  return out;
}

// One request a fake source received.
struct SourceCall {
  // Names the fake that was called. For "osm" the key and nextParams stay empty, because
  // OsmSearchFn passes neither.
  std::string source;
  std::string key;
  std::string query;
  std::string nextParams;
  std::optional<Context::Clock::time_point> deadline;
};

// Fake sources and enrichment behind the runner's function values. Pages are
// handed out in the order scripted; a call with nothing scripted fails the
// job so that the test shows it. `block` makes a source wait until release()
// (or its context ends).
class Fakes {
 public:
  // Both sources draw from this one queue, so a page goes to whichever source is asked next.
  void script(Result<Page> p) {
    std::lock_guard lock(mu_);
    pages_.push_back(std::move(p));
  }
  // Has to be called before the job starts if its first request is to be held; a request that has
  // already been answered is not affected.
  void block() {
    std::lock_guard lock(mu_);
    blocked_ = true;
  }
  // The flag changes under the lock, so a waiting source sees either the old value and waits, or
  // the new one and goes on. The lock is dropped before the notify so that the woken thread can
  // take it at once.
  void release() {
    {
      std::lock_guard lock(mu_);
      blocked_ = false;
    }
    cv_.notify_all();
  }
  // Gives a copy, so a test can look at the calls while a job's thread may still be adding to the
  // list.
  std::vector<SourceCall> calls() {
    std::lock_guard lock(mu_);
    return calls_;
  }
  // Each call of enrichment: the leads it was given.
  std::vector<std::vector<Lead>> enriched() {
    std::lock_guard lock(mu_);
    return enriched_;
  }

  GoogleSearchFn google() {
    return [this](const Context& ctx, std::string_view key, std::string_view query,
                  std::string_view next) {
      return serve(
          ctx, {"google", std::string(key), std::string(query), std::string(next), ctx.deadline()});
    };
  }
  OsmSearchFn osm() {
    return [this](const Context& ctx, std::string_view query) {
      return serve(ctx, {"osm", "", std::string(query), "", ctx.deadline()});
    };
  }
  EnrichFn enrich() {
    return [this](const Context& ctx, Store& store, const std::vector<Lead>& leads,
                  const ProgressFn& progress) -> std::optional<Status> {
      std::function<void(const Context&, const std::vector<Lead>&, const ProgressFn&)> hook;
      bool save = false;
      {
        std::lock_guard lock(mu_);
        enriched_.push_back(leads);
        enrichContext_ = ctx;
        hook = enrichHook;
        save = enrichSaves;
      }
      if (hook) hook(ctx, leads, progress);
      if (!save) return std::nullopt;
      return store.Save();
    };
  }
  std::optional<Context> enrichContext() {
    std::lock_guard lock(mu_);
    return enrichContext_;
  }

  // Runs inside enrichment when set (on the job's thread).
  std::function<void(const Context&, const std::vector<Lead>&, const ProgressFn&)> enrichHook;
  // Whether enrichment ends with a save of the store, as it does when it
  // stored anything; set before the job starts.
  bool enrichSaves = false;

 private:
  // Records the request first, so that calls() shows it even while the source is blocked or when
  // it fails. The wait wakes every 5 ms because the end of a context does not notify cv_. A
  // context that has ended wins over a scripted page, which then stays in the queue.
  Result<Page> serve(const Context& ctx, SourceCall call) {
    std::unique_lock lock(mu_);
    calls_.push_back(std::move(call));
    while (blocked_ && !ctx.done()) cv_.wait_for(lock, milliseconds(5));
    if (ctx.done()) return std::unexpected(Error::user("Couldn't reach the source."));
    // Not a user error, so a job that has found nothing ends with the generic sentence, while a
    // job that already has leads shows this text as its message.
    if (pages_.empty()) return std::unexpected(Error("no page scripted"));
    // The page is moved out before pop_front, which destroys the element that front() refers to.
    Result<Page> p = std::move(pages_.front());
    pages_.pop_front();
    return p;
  }

  std::mutex mu_;
  std::condition_variable cv_;
  bool blocked_ = false;
  std::deque<Result<Page>> pages_;
  std::vector<SourceCall> calls_;
  std::vector<std::vector<Lead>> enriched_;
  std::optional<Context> enrichContext_;
};

class JobRunnerTest : public testing::Test {
 protected:
  void SetUp() override {
    auto opened = OpenStore(tmp.path(), StoreEnv{&files, tmp / "secret.key"});
    ASSERT_TRUE(opened) << opened.error().text();
    store = std::move(*opened);
    runner = makeRunner();
  }

  // A runner made here shares the fixture's store and fakes, so searches, scripted pages and
  // recorded calls carry over from the runner it replaces.
  std::unique_ptr<JobRunner> makeRunner(Context::Clock::duration limit = kJobTimeLimit) {
    return std::make_unique<JobRunner>(*store, fakes.google(), fakes.osm(), fakes.enrich(), limit);
  }

  // Polls the job until it has left "running".
  Job waitEnd(JobRunner& r, const std::string& id) {
    const auto end = Context::Clock::now() + kWaitLimit;
    while (Context::Clock::now() < end) {
      std::optional<Job> j = r.Get(id);
      // An unknown ID gives an empty Job instead of a crash, and the test goes on with its own
      // expectations.
      if (!j) {
        ADD_FAILURE() << "unknown job " << id;
        return {};
      }
      if (j->state != kStateRunning) return *j;
      std::this_thread::sleep_for(milliseconds(2));
    }
    ADD_FAILURE() << "job " << id << " still running";
    // Dereferencing is sound here: the loop has already found this ID, and the runner never
    // removes a job.
    return *r.Get(id);
  }

  // Starts a job and waits for its end.
  Job runJob(std::string_view query, std::string_view source, int64_t count) {
    // Uses the fixture's runner, so a test that builds its own must call Start and waitEnd itself.
    Result<Job> j = runner->Start(query, source, count);
    if (!j) {
      ADD_FAILURE() << "start refused: " << j.error().text();
      return {};
    }
    return waitEnd(*runner, j->id);
  }

  SearchRecord record(std::string_view source, std::string_view query) {
    StoreTesting t(*store);
    auto& searches = t.data().searches;
    // Looks the record up through QueryKey, so another spelling of the same search, such as
    // different letter case, finds the same record.
    auto it = searches.find(QueryKey(source, query));
    if (it == searches.end()) {
      ADD_FAILURE() << "no record for " << query;
      return {};
    }
    return it->second;
  }

  // Counts such as runs, found and pagesUsed are left at their defaults, so after one job they
  // show that job's share alone. The seeded pending leads have not been stored.
  void seedRecord(std::string_view source, std::string_view query, std::vector<Lead> pending,
                  bool exhausted, std::string next = "") {
    StoreTesting t(*store);
    SearchRecord rec;
    rec.query = std::string(query);
    rec.key = QueryKey(source, query);
    rec.source = std::string(source);
    rec.pending = std::move(pending);
    rec.exhausted = exhausted;
    rec.nextParams = std::move(next);
    rec.firstRun = Timestamp::now();
    // std::move is only a cast here; the record is moved by the assignment itself, after the index
    // expression has read rec.key.
    t.data().searches[rec.key] = std::move(rec);
  }

  void setSerpKey(const std::string& key) {
    StoreTesting t(*store);
    t.data().settings.serpApiKey = key;
  }

  // Stores the lead as if found earlier; gives its id.
  std::string addStored(Lead l) {
    // The parameter is a copy of its own because add() fills in the id that is returned. The
    // caller needs that id to remove the lead again.
    StoreTesting t(*store);
    EXPECT_TRUE(t.add(l));
    return l.id;
  }

  // A lead that cannot be found becomes a marker in its own position, so a failed comparison shows
  // which id is missing and the rest still line up.
  std::vector<std::string> storedPlaceIds(const std::vector<std::string>& ids) {
    std::vector<std::string> out;
    for (const std::string& id : ids) {
      std::optional<Lead> l = store->GetLead(id);
      out.push_back(l ? l->placeId : "<missing " + id + ">");
    }
    return out;
  }

  TempDir tmp;
  FaultyFiles files;  // passes every call through until a test sets a fault
  std::unique_ptr<Store> store;
  Fakes fakes;
  std::unique_ptr<JobRunner> runner;
};

TEST_F(JobRunnerTest, StartRefusesABlankSearch) {
  // The last text holds multi-byte characters, so "blank" has to cover more than ASCII whitespace.
  for (const char* q : {"", "   ", "\t\n ", "\xc2\xa0 \xe3\x80\x80"}) {
    Result<Job> j = runner->Start(q, "google", 20);
    ASSERT_FALSE(j) << '"' << q << '"';
    EXPECT_EQ(j.error().userMsg(),
              "Type what you're looking for, like \"cleaning companies in Honolulu\".");
  }
  // The refusal comes before anything else happens: no source is asked and no search record is
  // created.
  EXPECT_THAT(fakes.calls(), IsEmpty());
  StoreTesting t(*store);
  EXPECT_THAT(t.data().searches, IsEmpty());
}

TEST_F(JobRunnerTest, StartSetsSourceTargetAndTheNewJob) {
  // The source is matched exactly, so "OSM" and "osm " both become "google". A count out of range
  // becomes the default and is not clamped to the nearest limit: 61 gives 20, not 60. The limits 1
  // and 60 are themselves accepted.
  struct Case {
    std::string source;
    int64_t count;
    std::string wantSource;
    int64_t wantTarget;
  } cases[] = {
      {"osm", 60, "osm", 60},       {"OSM", 0, "google", 20}, {"", 61, "google", 20},
      {"google", -5, "google", 20}, {"bing", 1, "google", 1}, {"osm ", 10, "google", 10},
  };
  for (const Case& c : cases) {
    const std::string what = "source \"" + c.source + "\" count " + std::to_string(c.count);
    fakes.script(page({}));
    const Timestamp before = Timestamp::now();
    Result<Job> j = runner->Start("  plumbers in Austin \t", c.source, c.count);
    ASSERT_TRUE(j) << what;
    EXPECT_THAT(j->id, testing::MatchesRegex("[0-9a-f]{16}")) << what;
    EXPECT_EQ(j->query, "plumbers in Austin") << what;
    EXPECT_EQ(j->source, c.wantSource) << what;
    EXPECT_EQ(j->target, c.wantTarget) << what;
    // The copy shows the job as Start made it, so these values hold even if the job's thread has
    // moved on or finished by now.
    EXPECT_EQ(j->state, "running") << what;
    EXPECT_EQ(j->step, "searching") << what;
    EXPECT_EQ(j->message, "Searching") << what;
    EXPECT_THAT(j->foundIds, IsEmpty()) << what;
    EXPECT_EQ(j->skipped + j->searchesUsed + j->checkDone + j->checkTotal, 0) << what;
    EXPECT_GE(j->startedAt, before) << what;
    // The wait is needed for the next case too: Start refuses while this job is running.
    const Job end = waitEnd(*runner, j->id);
    EXPECT_EQ(end.startedAt, j->startedAt) << what;
    EXPECT_EQ(fakes.calls().back().source, c.wantSource) << what;
    EXPECT_EQ(fakes.calls().back().query, "plumbers in Austin") << what;
  }
}

TEST_F(JobRunnerTest, OneJobAtATime) {
  // Holds the first job inside its source request, so it is certainly still running when the
  // second Start is made.
  fakes.block();
  fakes.script(page({}));
  Result<Job> first = runner->Start("plumbers in Austin", "google", 5);
  ASSERT_TRUE(first);
  // The refused search has another query and another source, which shows that the limit applies to
  // the whole runner and not to one search.
  Result<Job> second = runner->Start("bakers in Leeds", "osm", 5);
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error().userMsg(), "A search is already running. Wait for it to finish.");
  fakes.release();
  EXPECT_EQ(waitEnd(*runner, first->id).state, "done");

  // Once the first has ended, in "done" or in "error", the next one starts.
  fakes.script(std::unexpected(Error("broken")));
  Result<Job> third = runner->Start("bakers in Leeds", "osm", 5);
  ASSERT_TRUE(third);
  EXPECT_NE(third->id, first->id);
  EXPECT_EQ(waitEnd(*runner, third->id).state, "error");
  // Nothing is scripted for this job, so it will end in "error"; what matters here is that Start
  // accepts it. The runner's destructor waits for it.
  EXPECT_TRUE(runner->Start("florists in Leeds", "osm", 5));
  // Every job stays reachable.
  EXPECT_TRUE(runner->Get(first->id));
  EXPECT_FALSE(runner->Get("0123456789abcdef"));
}

TEST_F(JobRunnerTest, AThreadThatCannotStartFailsTheStartAndNothingElse) {
  // The system gives a thread to the first run only.
  int starts = 0;
  JobRunner runner(
      *store, fakes.google(), fakes.osm(), fakes.enrich(), kJobTimeLimit,
      [&starts](std::function<void()> body) {
        if (++starts > 1) {
          throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        }
        return std::thread(std::move(body));
      });
  fakes.script(page({}));
  Result<Job> first = runner.Start("plumbers in Austin", "google", 5);
  ASSERT_TRUE(first);
  EXPECT_EQ(waitEnd(runner, first->id).state, "done");

  for (int attempt = 0; attempt < 2; ++attempt) {
    Result<Job> refused = runner.Start("bakers in Leeds", "osm", 5);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().userMsg(), "Something went wrong. Try again.");
    EXPECT_EQ(refused.error().kind(), Error::Kind::kOther);  // not a refusal of the user's
  }
  // The finished job stays reachable, and no job is left "running".
  EXPECT_EQ(runner.Get(first->id)->state, "done");
}

TEST_F(JobRunnerTest, PendingLeadsAreTakenFirstWithoutFetching) {
  // The seeded text and the one searched for below differ in case and in the number of spaces, yet
  // share one key. Thirty are pending and 20 are wanted, so the target is met before any page is
  // needed and 10 remain.
  seedRecord("google", "plumbers in austin", bizRange(0, 30), /*exhausted=*/true);
  const Job j = runJob("Plumbers  in Austin", "google", 20);
  EXPECT_EQ(j.state, "done");
  EXPECT_EQ(j.step, "done");
  EXPECT_EQ(j.message, "");
  EXPECT_THAT(fakes.calls(), IsEmpty());
  EXPECT_EQ(j.searchesUsed, 0);
  EXPECT_EQ(j.skipped, 0);
  EXPECT_TRUE(j.moreAvailable);  // exhausted, but 10 are still pending
  EXPECT_THAT(storedPlaceIds(j.foundIds), ElementsAreArray(placeIds(bizRange(0, 20))));
  // Taken leads carry this run's search text and a found time.
  std::optional<Lead> first = store->GetLead(j.foundIds[0]);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->query, "Plumbers  in Austin");
  EXPECT_FALSE(first->foundAt.isZero());
  EXPECT_EQ(first->status, "New");

  const SearchRecord rec = record("google", "plumbers in austin");
  EXPECT_THAT(placeIds(rec.pending), ElementsAreArray(placeIds(bizRange(20, 30))));
  EXPECT_EQ(rec.runs, 1);
  EXPECT_EQ(rec.found, 20);
  EXPECT_EQ(rec.skipped, 0);
  EXPECT_EQ(rec.pagesUsed, 0);
  EXPECT_FALSE(rec.lastRun.isZero());
}

TEST_F(JobRunnerTest, PendingLeadsKnownOrDeletedSinceAreDroppedUncounted) {
  addStored(biz("known"));
  const std::string gone = addStored(biz("gone"));
  ASSERT_TRUE(store->Remove(gone));
  seedRecord("google", "q", {biz("a"), biz("gone"), biz("b"), biz("known"), biz("c")},
             /*exhausted=*/true);
  const Job j = runJob("q", "google", 2);
  EXPECT_THAT(storedPlaceIds(j.foundIds), ElementsAre("a", "b"));
  EXPECT_EQ(j.skipped, 0);
  EXPECT_TRUE(j.moreAvailable);
  const SearchRecord rec = record("google", "q");
  // The target of 2 is met at "b", yet "known", which comes after it, is gone from the list as
  // well. The run checks the whole pending list and does not stop once it has enough leads.
  EXPECT_THAT(placeIds(rec.pending), ElementsAre("c"));
  EXPECT_EQ(rec.skipped, 0);

  // Dropped ones never come back; once the last is taken nothing more is left.
  const Job again = runJob("q", "google", 20);
  EXPECT_THAT(storedPlaceIds(again.foundIds), ElementsAre("c"));
  EXPECT_FALSE(again.moreAvailable);
  EXPECT_THAT(record("google", "q").pending, IsEmpty());
}

TEST_F(JobRunnerTest, SurplusOfAPageIsFiledAsPendingInOrder) {
  setSerpKey(" my-key ");
  // Of the 20 leads, the first 5 meet the target and p5 to p19 are filed as pending. One page is
  // enough, so the continuation is saved for the next run and not used in this one.
  fakes.script(page(bizRange(0, 20), "start=20"));
  const Job j = runJob("plumbers in Austin", "google", 5);
  ASSERT_EQ(fakes.calls().size(), 1u);
  const SourceCall call = fakes.calls()[0];
  EXPECT_EQ(call.key, " my-key ");  // the source decides what a key is
  EXPECT_EQ(call.nextParams, "");
  EXPECT_EQ(j.state, "done");
  EXPECT_EQ(j.searchesUsed, 1);
  EXPECT_EQ(j.skipped, 0);
  EXPECT_TRUE(j.moreAvailable);
  EXPECT_THAT(storedPlaceIds(j.foundIds), ElementsAreArray(placeIds(bizRange(0, 5))));

  const SearchRecord rec = record("google", "plumbers in Austin");
  EXPECT_EQ(rec.query, "plumbers in Austin");
  EXPECT_EQ(rec.key, "google:plumbers in austin");
  EXPECT_EQ(rec.source, "google");
  EXPECT_THAT(placeIds(rec.pending), ElementsAreArray(placeIds(bizRange(5, 20))));
  for (const Lead& l : rec.pending) EXPECT_EQ(l.id, "");  // not in the store yet
  EXPECT_EQ(rec.nextParams, "start=20");
  EXPECT_FALSE(rec.exhausted);
  EXPECT_EQ(rec.pagesUsed, 1);
  EXPECT_EQ(rec.found, 5);
  EXPECT_EQ(rec.runs, 1);

  // The search as saved: a reopened store has the same history.
  store.reset();
  runner.reset();
  store = openTestStore(tmp.path(), tmp / "secret.key");
  ASSERT_TRUE(store);
  runner = makeRunner();
  // Pending leads live in the search's record and are not among the store's leads, hence 5 here
  // and 15 below.
  EXPECT_EQ(store->Leads().size(), 5u);
  EXPECT_EQ(record("google", "plumbers in Austin").pending.size(), 15u);

  // "Find more" takes the 15, then continues where the source stopped.
  fakes.script(page(bizRange(20, 30), ""));
  const Job more = runJob("plumbers in austin", "google", 20);
  ASSERT_EQ(fakes.calls().size(), 2u);
  EXPECT_EQ(fakes.calls()[1].nextParams, "start=20");
  // The 15 pending leads, p5 to p19, come first and the new page supplies p20 to p24. Its other
  // five are filed as pending, and the total found rises from 5 to 25.
  EXPECT_THAT(storedPlaceIds(more.foundIds), ElementsAreArray(placeIds(bizRange(5, 25))));
  EXPECT_TRUE(more.moreAvailable);  // 5 left pending, though the search is exhausted
  const SearchRecord after = record("google", "plumbers in Austin");
  EXPECT_TRUE(after.exhausted);
  EXPECT_EQ(after.nextParams, "");
  EXPECT_THAT(placeIds(after.pending), ElementsAreArray(placeIds(bizRange(25, 30))));
  EXPECT_EQ(after.runs, 2);
  EXPECT_EQ(after.found, 25);
  EXPECT_EQ(after.pagesUsed, 2);
}

TEST_F(JobRunnerTest, DuplicatesOfStoredDeletedAndPendingLeadsAreSkipped) {
  addStored(biz("stored", "512-555-0100"));
  const std::string gone = addStored(biz("gone"));
  ASSERT_TRUE(store->Remove(gone));
  fakes.script(page(
      {
          biz("a"), biz("b", "512 555 0199"),
          biz("c", "+1 (512) 555-0100"),  // the stored lead's phone
          biz("gone"),                    // deleted
          biz("e", "5125550199"),         // b's phone: b is pending by now
          biz("f"),
          biz("f"),  // twice on one page: the first is pending
      },
      "next"));
  const Job j = runJob("q", "google", 1);
  EXPECT_THAT(storedPlaceIds(j.foundIds), ElementsAre("a"));
  // The four are "c", "gone", "e" and the second "f". "b" and the first "f" are surplus, which is
  // pending and not counted as skipped. Phones match whatever their punctuation, and with or
  // without the leading +1.
  EXPECT_EQ(j.skipped, 4);
  const SearchRecord rec = record("google", "q");
  EXPECT_THAT(placeIds(rec.pending), ElementsAre("b", "f"));
  EXPECT_EQ(rec.skipped, 4);

  // Two results that share a key and both fit the target: the second is
  // known once the first is stored.
  fakes.script(page({biz("g", "555-0123"), biz("h", "555-0123"), biz("i")}, ""));
  const Job k = runJob("other", "google", 10);
  EXPECT_THAT(storedPlaceIds(k.foundIds), ElementsAre("g", "i"));
  EXPECT_EQ(k.skipped, 1);
}

TEST_F(JobRunnerTest, AtMostFourPagesARun) {
  // Six pages are scripted and 60 leads wanted, so neither the script nor the target ends the run.
  // Four pages of 10 give 40 leads, and it is the page limit that stops it.
  for (int i = 0; i < 6; ++i) {
    fakes.script(page(bizRange(10 * i, 10 * i + 10), "start=" + std::to_string(10 * i + 10)));
  }
  const Job j = runJob("q", "google", 60);
  const std::vector<SourceCall> calls = fakes.calls();
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0].nextParams, "");
  EXPECT_EQ(calls[1].nextParams, "start=10");
  EXPECT_EQ(calls[3].nextParams, "start=30");
  EXPECT_EQ(j.foundIds.size(), 40u);
  EXPECT_EQ(j.searchesUsed, 4);
  EXPECT_TRUE(j.moreAvailable);
  const SearchRecord rec = record("google", "q");
  EXPECT_EQ(rec.pagesUsed, 4);
  // The continuation of the fourth page is kept, so another run would go on from there instead of
  // starting over.
  EXPECT_EQ(rec.nextParams, "start=40");
  EXPECT_FALSE(rec.exhausted);
  EXPECT_THAT(rec.pending, IsEmpty());
}

TEST_F(JobRunnerTest, AnEmptyPageWithoutContinuationExhaustsTheSearch) {
  fakes.script(page({}, "", 1));
  const Job j = runJob("q", "google", 10);
  EXPECT_EQ(j.state, "done");
  // The page's cost counts although it brought no leads.
  EXPECT_EQ(j.searchesUsed, 1);
  EXPECT_FALSE(j.moreAvailable);
  EXPECT_TRUE(record("google", "q").exhausted);
  // An exhausted search with nothing pending asks nothing more.
  const Job again = runJob("q", "google", 10);
  EXPECT_EQ(fakes.calls().size(), 1u);
  // No page is left in the script, so a further request would have ended this job in "error".
  EXPECT_EQ(again.state, "done");
  EXPECT_THAT(again.foundIds, IsEmpty());
  EXPECT_EQ(record("google", "q").runs, 2);
}

TEST_F(JobRunnerTest, AFailureBeforeAnyLeadEndsTheJobInError) {
  struct Case {
    Error err;
    std::string want;
  } cases[] = {
      {Error::user("SerpApi didn't accept your key. Open Settings and paste it again."),
       "SerpApi didn't accept your key. Open Settings and paste it again."},
      {Error::user("Couldn't reach OpenStreetMap.").wrap("search"),
       "Couldn't reach OpenStreetMap."},
      {Error("invalid URL escape \"%zz\""), "Something went wrong. Try again."},
  };
  int n = 0;
  for (const Case& c : cases) {
    // A new query for each case gives it a fresh record, so the runs count below belongs to that
    // case alone.
    const std::string q = "q" + std::to_string(n++);
    fakes.script(std::unexpected(c.err));
    const Job j = runJob(q, "google", 5);
    EXPECT_EQ(j.state, "error") << c.want;
    EXPECT_EQ(j.step, "done") << c.want;
    EXPECT_EQ(j.error, c.want);
    EXPECT_EQ(j.message, c.want);
    const SearchRecord rec = record("google", q);
    // A failed run without leads does not count as a run, but its time is still recorded.
    EXPECT_EQ(rec.runs, 0) << c.want;
    EXPECT_FALSE(rec.lastRun.isZero()) << c.want;
  }
  EXPECT_THAT(fakes.enriched(), IsEmpty());
}

TEST_F(JobRunnerTest, AMissingSerpApiKeyIsTheUsersError) {
  // This runner uses the real Google Maps search, since the sentence under test comes from there
  // and not from the runner. The key set below is whitespace alone, which counts as no key.
  runner = std::make_unique<JobRunner>(*store, searchGoogleMaps, fakes.osm(), fakes.enrich());
  setSerpKey("   ");
  const Job j = runJob("plumbers in Austin", "google", 5);
  EXPECT_EQ(j.state, "error");
  EXPECT_EQ(j.step, "done");
  EXPECT_EQ(j.error, "Add your free SerpApi key in Settings to search Google Maps.");
  EXPECT_EQ(j.message, j.error);
  EXPECT_THAT(j.foundIds, IsEmpty());
  EXPECT_EQ(record("google", "plumbers in Austin").runs, 0);
  EXPECT_THAT(fakes.enriched(), IsEmpty());
}

TEST_F(JobRunnerTest, AFailureAfterSomeLeadsKeepsThemAndGoesOn) {
  // Three pending leads fall short of the target of 10, so the run goes on to the source with
  // leads already in hand. That is what makes the failure below a message on a finished job and
  // not an error.
  seedRecord("google", "q", bizRange(0, 3), /*exhausted=*/false, "start=20");
  // Not a user error: its own text is the message here.
  fakes.script(std::unexpected(Error("connection reset by peer")));
  const Job j = runJob("q", "google", 10);
  EXPECT_EQ(j.state, "done");
  EXPECT_EQ(j.step, "done");
  EXPECT_EQ(j.message, "connection reset by peer");
  EXPECT_EQ(j.error, "");
  EXPECT_THAT(storedPlaceIds(j.foundIds), ElementsAre("p0", "p1", "p2"));
  EXPECT_TRUE(j.moreAvailable);
  const SearchRecord rec = record("google", "q");
  EXPECT_EQ(rec.runs, 1);
  EXPECT_EQ(rec.found, 3);
  EXPECT_EQ(rec.nextParams, "start=20");  // the next run tries the same page again
  ASSERT_EQ(fakes.enriched().size(), 1u);
  EXPECT_THAT(placeIds(fakes.enriched()[0]), ElementsAre("p0", "p1", "p2"));

  // The same after a good page: the page's leads stay, the user error shows.
  fakes.script(page(bizRange(10, 12), "more"));
  fakes.script(std::unexpected(Error::user("Couldn't reach SerpApi.")));
  const Job k = runJob("r", "google", 10);
  EXPECT_EQ(k.state, "done");
  EXPECT_EQ(k.message, "Couldn't reach SerpApi.");
  EXPECT_EQ(k.foundIds.size(), 2u);
  // The good page counts and the failed request does not.
  EXPECT_EQ(k.searchesUsed, 1);
}

TEST_F(JobRunnerTest, OpenStreetMapIsFetchedOncePerSearch) {
  // The continuation is given on purpose: the run must drop it and mark the search exhausted after
  // one page. The cost of 0 leaves searchesUsed at 0. The five leads then last for two runs, 3 and
  // 2, and the third finds none.
  fakes.script(page(bizRange(0, 5), "ignored", 0));
  const Job first = runJob("cafes in Leeds", "osm", 3);
  EXPECT_EQ(first.foundIds.size(), 3u);
  EXPECT_EQ(first.searchesUsed, 0);
  EXPECT_TRUE(first.moreAvailable);
  SearchRecord rec = record("osm", "cafes in Leeds");
  EXPECT_TRUE(rec.exhausted);
  EXPECT_EQ(rec.nextParams, "");
  EXPECT_EQ(rec.pagesUsed, 0);

  const Job second = runJob("cafes in Leeds", "osm", 3);
  EXPECT_EQ(second.foundIds.size(), 2u);
  EXPECT_FALSE(second.moreAvailable);

  const Job third = runJob("cafes in leeds", "osm", 3);
  EXPECT_EQ(fakes.calls().size(), 1u);
  EXPECT_EQ(third.state, "done");
  EXPECT_THAT(third.foundIds, IsEmpty());
  EXPECT_FALSE(third.moreAvailable);
  EXPECT_EQ(record("osm", "cafes in Leeds").runs, 3);
}

TEST_F(JobRunnerTest, EnrichmentGetsTheNewLeadsAndReportsProgress) {
  // This lead has both an email and a social link, so enrichment has nothing to look for and is
  // not given it. The next one has only an email and is still passed on.
  Lead complete = biz("complete");
  complete.emails = {"hi@complete.example"};
  complete.socials = {{"facebook", "https://facebook.com/complete"}};
  Lead mailOnly = biz("mail");
  mailOnly.emails = {"hi@mail.example"};
  fakes.script(page({biz("plain"), complete, mailOnly}, "", 0));
  // The job as it stands while enrichment runs (on the job's thread, which
  // learns the job's ID only once Start has given it).
  std::optional<Job> during;
  std::promise<std::string> idPromise;
  std::shared_future<std::string> idFuture = idPromise.get_future().share();
  fakes.enrichHook = [&](const Context&, const std::vector<Lead>& leads,
                         const ProgressFn& progress) {
    // Blocks the job's thread until the test has passed on the ID. Calling Get from inside
    // enrichment also shows that the run does not hold the runner's lock there, as that would
    // deadlock. The test reads `during` only after waitEnd, when this write is over.
    during = runner->Get(idFuture.get());
    progress(1, static_cast<int64_t>(leads.size()));
    progress(2, static_cast<int64_t>(leads.size()));
  };
  Result<Job> j = runner->Start("cafes in Leeds", "osm", 10);
  ASSERT_TRUE(j);
  idPromise.set_value(j->id);
  const Job end = waitEnd(*runner, j->id);

  const std::vector<std::vector<Lead>> enriched = fakes.enriched();
  ASSERT_EQ(enriched.size(), 1u);
  EXPECT_THAT(placeIds(enriched[0]), ElementsAre("plain", "mail"));
  for (const Lead& l : enriched[0]) EXPECT_FALSE(l.id.empty());
  ASSERT_TRUE(during);
  EXPECT_EQ(during->state, "running");
  EXPECT_EQ(during->step, "checking");
  EXPECT_EQ(during->message, "Checking websites for emails");
  EXPECT_FALSE(during->moreAvailable);
  // The last progress report, 2 of 2, stays on the finished job. The total covers the leads handed
  // to enrichment, not the three that were found.
  EXPECT_EQ(end.checkDone, 2);
  EXPECT_EQ(end.checkTotal, 2);
  EXPECT_EQ(end.message, "");
  EXPECT_EQ(end.foundIds.size(), 3u);

  // A job with nothing new still goes through enrichment, with an empty list.
  fakes.enrichHook = nullptr;
  const Job none = runJob("cafes in Leeds", "osm", 10);
  EXPECT_EQ(none.state, "done");
  ASSERT_EQ(fakes.enriched().size(), 2u);
  EXPECT_THAT(fakes.enriched()[1], IsEmpty());
}

TEST_F(JobRunnerTest, TheRunsTimeLimitReachesSourcesAndEnrichment) {
  // The limit the program runs with, as the source sees it.
  fakes.script(page(bizRange(0, 1), ""));
  const auto before = Context::Clock::now();
  runJob("q", "google", 1);
  ASSERT_EQ(fakes.calls().size(), 1u);
  ASSERT_TRUE(fakes.calls()[0].deadline);
  // The run sets its deadline at some moment between `before` and now, so the deadline must lie
  // between those two times plus 360 seconds.
  EXPECT_GE(*fakes.calls()[0].deadline, before + seconds(360));
  EXPECT_LE(*fakes.calls()[0].deadline, Context::Clock::now() + seconds(360));
  // Enrichment works under the same context, which the run releases at its end.
  std::optional<Context> enrichCtx = fakes.enrichContext();
  ASSERT_TRUE(enrichCtx);
  EXPECT_EQ(enrichCtx->deadline(), fakes.calls()[0].deadline);
  // waitEnd may return a moment before the run releases its context, hence the polling. The wait
  // of 10 seconds is far shorter than the 360-second limit, so a context that is done by then was
  // released and did not expire.
  const auto end = Context::Clock::now() + kWaitLimit;
  while (!enrichCtx->done() && Context::Clock::now() < end)
    std::this_thread::sleep_for(milliseconds(2));
  EXPECT_TRUE(enrichCtx->done());

  // A short limit ends a source that does not answer.
  runner = makeRunner(milliseconds(200));
  // Never released in this test: the source returns only because its context ends after 200 ms.
  // The query "r" has no pending leads, so the failure ends the job in "error".
  fakes.block();
  const auto t0 = Context::Clock::now();
  const Job j = runJob("r", "google", 5);
  EXPECT_LT(Context::Clock::now() - t0, seconds(5));
  EXPECT_EQ(j.state, "error");
  EXPECT_EQ(j.error, "Couldn't reach the source.");
  // One call from the first job and one from this one: a failed request is not repeated within the
  // run.
  EXPECT_EQ(fakes.calls().size(), 2u);
}

// Every save writes the whole document, so the run tells of a failure only
// when its last save failed: then it ends "done" with the save's message in
// place of any other, and its leads stay in the store for the next save.
TEST_F(JobRunnerTest, AFailedLastSaveIsTheMessageOfTheJobsEnd) {
  const std::string diskFull =
      "Pemberlox couldn't save your lead list (write leads.json.tmp: no space left on device). "
      "The new leads are kept and saved with your next change; free some disk space if it's full.";
  struct Case {
    const char* name;
    bool pageFails;    // a second page fails after the first brought leads
    bool enrichSaves;  // enrichment stored something and saved at its end
    bool healBeforeEnrichmentSaves;
    std::string message;  // the job's at its end
  } cases[] = {
      {"every save fails, enrichment saves nothing", false, false, false, diskFull},
      {"every save fails, enrichment's too", false, true, false, diskFull},
      {"the failure outweighs a failed page", true, false, false, diskFull},
      {"enrichment's save writes what the others missed", false, true, true, ""},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    files.heal();
    files.failWritesAfter(0);
    const std::string base = "c" + std::to_string(n++) + "-";
    std::vector<Lead> leads = {biz(base + "a"), biz(base + "b")};
    fakes.script(page(leads, c.pageFails ? "start=20" : ""));
    if (c.pageFails) fakes.script(std::unexpected(Error::user("Couldn't reach SerpApi.")));
    fakes.enrichSaves = c.enrichSaves;
    fakes.enrichHook = [&](const Context&, const std::vector<Lead>&, const ProgressFn&) {
      if (c.healBeforeEnrichmentSaves) files.heal();
    };
    const Job j = runJob("plumbers " + base, "google", 5);

    EXPECT_EQ(j.state, "done");
    EXPECT_EQ(j.step, "done");
    EXPECT_EQ(j.message, c.message);
    EXPECT_EQ(j.error, "");
    // The leads are found and kept in memory whatever the disk did.
    EXPECT_THAT(storedPlaceIds(j.foundIds), ElementsAreArray(placeIds(leads)));
    EXPECT_FALSE(std::filesystem::exists(tmp / "leads.json.tmp"));
  }
  fakes.enrichHook = nullptr;

  // The next save that works writes every lead the failed saves missed.
  files.heal();
  ASSERT_TRUE(store->Save());
  auto reopened = OpenStore(tmp.path(), StoreEnv{&realFiles(), tmp / "secret.key"});
  ASSERT_TRUE(reopened) << reopened.error().text();
  EXPECT_EQ((*reopened)->Leads().size(), 8u);
}

// A run that fails before finding anything keeps the source's message, also
// when the save of its failure fails.
TEST_F(JobRunnerTest, AFailedSaveDoesNotHideTheSourcesFailure) {
  files.failWritesAfter(0);
  fakes.script(std::unexpected(Error::user("Couldn't reach SerpApi.")));
  const Job j = runJob("plumbers", "google", 5);
  EXPECT_EQ(j.state, "error");
  EXPECT_EQ(j.error, "Couldn't reach SerpApi.");
  EXPECT_EQ(j.message, "Couldn't reach SerpApi.");
}

}  // namespace
}  // namespace pemberlox
