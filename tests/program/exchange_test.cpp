// Lead files in and out through the real binary: an export as other programs
// read it (Python's csv module, LibreOffice), the drafts endpoint's errors,
// and imports that must fail without touching the data file.
#include <signal.h>
#include <stdio.h>
#include <sys/wait.h>

#include <filesystem>
#include <random>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/json_reader.h"
#include "base/json_writer.h"
#include "running_program.h"

namespace pemberlox::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::AnyOf;
using ::testing::HasSubstr;

// Each test starts the program on a temporary home folder seeded with two leads, talks to it over
// HTTP, and judges the answers and the files left on disk. The seed and the table of expected rows
// belong together: a change to a lead's cells in one needs the same change in the other. Exported
// files are also given to outside tools through the shell, and a test that finds its tool missing
// skips itself. The fixture stops the program after each test and expects a normal exit.
constexpr const char* kJSON = "application/json";
// In bytes, 10,485,760. The random import body is filled up to this size and no further, so that
// it is refused for its content and not for its length.
constexpr size_t kBodyLimit = 10 * 1024 * 1024;

// Leads whose cells carry every kind of text a spreadsheet could take for a
// formula, and every character that needs quoting.
const char* const kSeed = R"json({
  "version": 1,
  "leads": [
    {"id": "formula000000000", "name": "=HYPERLINK(\"http://evil.example\",\"click\")",
     "phone": "+1 (512) 555 12 34", "address": "1 Main St, Austin, TX 78701",
     "category": "@SUM(A1:A9)", "emails": ["a@one.example", "b@one.example", "c@one.example"],
     "rating": 4, "reviews": 12, "source": "google", "query": "-2+3",
     "notes": "-call back\n\"soon\", please", "mapsUrl": "+cmd|' /C calc'!A0",
     "foundAt": "2025-03-07T12:00:00Z", "status": "New", "updatedAt": "2025-03-07T12:00:00Z",
     "contactName": "\tTab Person", "contactTitle": "\rOwner", "contactSource": "manual"},
    {"id": "plain00000000000", "name": "Kona Cleaning", "phone": "-5", "rating": 0, "reviews": 9,
     "source": "osm", "foundAt": "2025-03-06T12:00:00Z", "status": "Replied",
     "updatedAt": "2025-03-06T12:00:00Z", "notes": " padded"}
  ],
  "blocked": null,
  "searches": {}
})json";

// The rows the lead file must hold, cell for cell.
const std::vector<std::vector<std::string>> kWantRows = {
    {"Business Name", "Contact Name", "Job Title", "Contact Confidence",
     "Email",         "Phone",        "Website",   "Address",
     "City",          "Category",     "Rating",    "Reviews",
     "Status",        "Other Emails", "Facebook",  "Instagram",
     "LinkedIn",      "Search",       "Source",    "Found",
     "Notes",         "Map Link"},
    {"'=HYPERLINK(\"http://evil.example\",\"click\")",
     "'\tTab Person",
     "'\rOwner",
     "High",
     "a@one.example",
     "+1 (512) 555 12 34",
     "",
     "1 Main St, Austin, TX 78701",
     "Austin",
     "'@SUM(A1:A9)",
     "4",
     "12",
     "New",
     "b@one.example; c@one.example",
     "",
     "",
     "",
     "'-2+3",
     "Google Maps",
     "2025-03-07",
     "'-call back\n\"soon\", please",
     "'+cmd|' /C calc'!A0"},
    {"Kona Cleaning",
     "",
     "",
     "",
     "",
     "-5",
     "",
     "",
     "",
     "",
     "",
     "",
     "Replied",
     "",
     "",
     "",
     "",
     "",
     "OpenStreetMap",
     "2025-03-06",
     " padded",
     ""},
};

// Runs a command; its standard output, or nullopt when it fails.
std::optional<std::string> run(const std::string& cmd) {
  FILE* p = popen(cmd.c_str(), "r");
  if (p == nullptr) return std::nullopt;
  std::string out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  // The output is read to its end before waiting, since a command that fills the pipe would
  // otherwise block and never exit. A command ended by a signal counts as failed, just like one
  // with a nonzero exit status.
  const int st = pclose(p);
  if (!WIFEXITED(st) || WEXITSTATUS(st) != 0) return std::nullopt;
  return out;
}

// Makes one shell word of any text by wrapping it in single quotes. A quote inside closes the
// word, adds an escaped quote and opens the word again: it's becomes 'it'\''s'. The empty text
// becomes '', still an argument of its own.
std::string quoted(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

// Gives every test its own home folder, data file and running program, so no test sees leads that
// another has added or marked.
class Exchange : public ::testing::Test {
 protected:
  TempDir home;
  std::string data() const { return home / "data"; }
  std::string file() const { return data() + "/leads.json"; }

  void SetUp() override {
    fs::create_directories(data());
    // The seed must be in place before the program starts, so that it opens this file and not an
    // empty folder.
    writeFile(file(), kSeed);
    p = std::make_unique<RunningProgram>(
        std::vector<std::string>{"-no-window", "-port", "0", "-data", data()}, home.path());
    // When this fails, the test body is skipped but TearDown still runs, which is why p is set
    // before the check.
    ASSERT_FALSE(p->waitForAddress().empty()) << p->stderrText();
  }
  void TearDown() override {
    p->signal(SIGTERM);
    // Makes every test check as well that SIGTERM ends the program with status 0.
    EXPECT_EQ(p->waitForExit(), 0);
  }
  // Sends the token with each request. The result is empty when no answer came, so callers check
  // it before they look at the status or body.
  httplib::Result post(const std::string& path, const std::string& body) {
    httplib::Client c = p->client();
    c.set_read_timeout(60);
    c.set_default_headers({{"X-Token", p->token()}});
    return c.Post(path, body, kJSON);
  }
  // POST /api/export; the path of the file written.
  std::string exportLeads() {
    auto r = post("/api/export", "");
    // EXPECT and not ASSERT, because ASSERT can only be used in a function that returns void. An
    // answer without a path gives the empty string, which callers must check for.
    EXPECT_TRUE(r && r->status == 200) << (r ? r->body : "no answer");
    JsonDocument doc;
    if (!r || !parseJSON(r->body, doc) || !doc.HasMember("path")) return "";
    EXPECT_EQ(doc["count"].GetInt(), 2);
    return doc["path"].GetString();
  }
  // Declared after home, so it is destroyed first, while the folder object still exists.
  std::unique_ptr<RunningProgram> p;
};

TEST_F(Exchange, PythonsCsvModuleReadsTheExactRows) {
  const std::string path = exportLeads();
  ASSERT_TRUE(path.starts_with(home / "Downloads/Pemberlox leads ")) << path;
  EXPECT_TRUE(readFile(path).starts_with("\xEF\xBB\xBF"));
  // The utf-8-sig encoding drops the byte order mark, which would otherwise stick to the first
  // header cell. The empty newline setting leaves line breaks to the csv module, so the \r and \n
  // inside cells arrive unchanged.
  auto out = run("python3 -c " +
                 quoted("import csv, json, sys\n"
                        "with open(sys.argv[1], newline='', encoding='utf-8-sig') as f:\n"
                        "    print(json.dumps(list(csv.reader(f))))\n") +
                 " " + quoted(path));
  if (!out) GTEST_SKIP() << "python3 is not available here";
  JsonDocument doc;
  ASSERT_TRUE(parseJSON(*out, doc)) << *out;
  std::vector<std::vector<std::string>> rows;
  for (const auto& r : doc.GetArray()) {
    rows.emplace_back();
    for (const auto& c : r.GetArray()) rows.back().emplace_back(c.GetString(), c.GetStringLength());
  }
  // The guard is selective: the query -2+3 gains a leading apostrophe, while the phone -5 stays as
  // it is. A rating of 0 leaves both Rating and Reviews blank, although the seed has 9 reviews.
  EXPECT_EQ(rows, kWantRows);
}

TEST_F(Exchange, LibreOfficeMakesNoFormulaOfAGuardedCell) {
  if (!run("command -v soffice >/dev/null")) {
    GTEST_SKIP() << "LibreOffice (soffice) is not installed; install libreoffice-calc-nogui";
  }
  const std::string path = exportLeads();
  ASSERT_FALSE(path.empty());
  const std::string work = home / "calc";
  fs::create_directories(work);
  fs::copy_file(path, work + "/export.csv");
  // The same payloads unguarded: LibreOffice must make formulas of these, or
  // the check below would prove nothing.
  writeFile(work + "/control.csv", "Name\n=1+1\n");
  // Comma, double quote, UTF-8, from line 1; formulas evaluated.
  const std::string filter = "CSV:44,34,76,1,,1033,false,false,false,false,false,-1,true";
  // HOME and the profile folder both point into the test's own folder, which keeps the user's
  // LibreOffice settings out of the result.
  auto converted = run("cd " + quoted(work) + " && HOME=" + quoted(work) +
                       " soffice --headless --norestore -env:UserInstallation=file://" + work +
                       "/profile --infilter=" + quoted(filter) +
                       " --convert-to fods export.csv control.csv >/dev/null 2>&1");
  ASSERT_TRUE(converted) << "soffice failed";
  const std::string control = readFile(work + "/control.fods");
  ASSERT_THAT(control, HasSubstr("table:formula=")) << "the control cell did not become a formula";
  const std::string sheet = readFile(work + "/export.fods");
  // Shows that the guarded cell reached the sheet as text; an empty sheet would pass the next
  // check too.
  ASSERT_THAT(sheet, HasSubstr("HYPERLINK"));
  EXPECT_THAT(sheet, ::testing::Not(HasSubstr("table:formula="))) << sheet;
}

TEST_F(Exchange, ImportsAFileAndRefusesWhatIsNoLeadList) {
  std::string body;
  JsonWriter w(body, false);
  w.beginObject();
  w.stringField("csv",
                "\xEF\xBB\xBF"
                "Company,Phone,Status\nNew Co,808-555-0199,Sent\n"
                "Kona again,\"(512) 555-1234\",\nno phone,,\n,,\n");
  w.endObject();
  auto r = post("/api/import", body);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  // The counts cover all four data rows, the one of bare commas included. The second row's phone
  // has the same digits as the seeded +1 (512) 555 12 34, apart from the country code.
  EXPECT_EQ(r->body, "{\"added\":2,\"skipped\":2}\n");

  // Taken after the good import, so it includes the added leads; the last check compares the file
  // with it byte for byte.
  const std::string saved = readFile(file());
  const std::string notCsv =
      "{\"error\":\"That file doesn't look like a CSV with a header row and at least one "
      "lead.\"}\n";
  std::string emptyLines = "{\"csv\":\"Business Name,Phone\\n";
  // Each round adds four characters of JSON escapes, about 4 MB in all and well under the body
  // limit, which decode to a million blank lines below a valid header.
  for (int i = 0; i < 1'000'000; ++i) emptyLines += "\\r\\n";
  emptyLines += "\"}";
  r = post("/api/import", emptyLines);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 400);
  EXPECT_EQ(r->body, notCsv);

  // Random bytes, as much as the body limit lets through.
  std::mt19937 rng(7);
  std::string random = "{\"csv\":\"";
  for (std::string chunk, escaped;;) {
    chunk.clear();
    escaped.clear();
    for (int i = 0; i < 4096; ++i) chunk += static_cast<char>(rng());
    appendJsonString(escaped, chunk);
    // The 2 is for the closing quote and brace. The escaped chunk still counts its own two quotes,
    // which are not appended, so the finished body ends at least two bytes below the limit.
    if (random.size() + escaped.size() + 2 > kBodyLimit) break;
    random.append(escaped, 1, escaped.size() - 2);  // without its quotes
  }
  random += "\"}";
  ASSERT_LE(random.size(), kBodyLimit);
  r = post("/api/import", random);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 400);
  EXPECT_THAT(r->body, AnyOf(notCsv, HasSubstr("Couldn't find a business name column.")))
      << r->body;

  // A workbook picked by mistake is no CSV, whatever text it holds.
  r = post("/api/import", "{\"csv\":\"PK\\u0003\\u0004\\u0014\\u0000\\nName,Phone\\nA,1\\n\"}");
  ASSERT_TRUE(r);
  // The second and third lines alone would be a header and a lead, so it is the first line that
  // gets this refused.
  EXPECT_EQ(r->body, notCsv);
  r = post("/api/import", "{\"csv\":");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 400);
  EXPECT_EQ(readFile(file()), saved);
}

TEST_F(Exchange, DraftsNeedReadableBodyAndLeads) {
  auto r = post("/api/export-drafts", "{");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 400);
  r = post("/api/export-drafts", "{\"ids\":[],\"templateId\":\"first-contact\"}");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 400);
  EXPECT_EQ(r->body, "{\"error\":\"Pick at least one lead to make email drafts for.\"}\n");

  r = post("/api/export-drafts",
           "{\"ids\":[\"formula000000000\",\"plain00000000000\"],\"templateId\":\"follow-up\","
           "\"markContacted\":true}");
  ASSERT_TRUE(r);
  ASSERT_EQ(r->status, 200) << r->body;
  JsonDocument doc;
  ASSERT_TRUE(parseJSON(r->body, doc));
  // Both leads get a draft, but only the first has e-mail addresses. In the seed that lead is New,
  // while the other is already Replied.
  EXPECT_EQ(doc["count"].GetInt(), 2);
  EXPECT_EQ(doc["withEmail"].GetInt(), 1);
  EXPECT_EQ(doc["marked"].GetInt(), 1);
  EXPECT_THAT(doc["path"].GetString(), HasSubstr("/Downloads/Pemberlox email drafts - Follow-up "));
}

}  // namespace
}  // namespace pemberlox::testing
