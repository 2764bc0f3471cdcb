#include "store/store.h"
#include "store/store_testing.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <future>

#include "base/files_testing.h"
#include "base/json_writer.h"
#include "store/protected_key.h"
#include "store/records_json.h"
#include "store/temp_dir_testing.h"
#include "store/templates.h"

namespace pemberlox {
namespace {

namespace fs = std::filesystem;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

// Neither the data folder nor the secret's folder exists at first, and they lie apart, so a
// listing of the data folder never shows the secret. The paths are built from the members above
// them: `tmp` has to be declared before `dataDir`, and `dataDir` before `file`.
class StoreTest : public testing::Test {
 protected:
  TempDir tmp;
  std::string dataDir = tmp / "config/Pemberlox";
  std::string file = dataDir + "/leads.json";
  std::string secretPath = tmp / "share/Pemberlox/secret.key";

  StoreEnv env(Files* files = &realFiles()) { return {files, secretPath}; }

  // For stores that should open. A function that returns a value cannot use ASSERT_TRUE, so a
  // failure is noted here and comes back as nullptr, which the caller has to test before using the
  // store.
  std::unique_ptr<Store> open(Files* files = &realFiles()) {
    auto st = OpenStore(dataDir, env(files));
    EXPECT_TRUE(st) << st.error().text();
    return st ? std::move(*st) : nullptr;
  }

  void writeFile(std::string_view bytes) {
    // The tests write the file before a store is opened, when nothing has made the folder yet.
    fs::create_directories(dataDir);
    writeBytes(file, bytes);
  }

  std::vector<std::string> filesInDataDir() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dataDir)) names.push_back(e.path().filename());
    // A directory is listed in no particular order; sorting lets the tests name the files in a
    // fixed one.
    std::sort(names.begin(), names.end());
    return names;
  }
};

// "leads.json.broken-" followed by the local date and time, YYYYMMDD-HHMMSS.
bool isSalvageName(std::string_view name) {
  constexpr std::string_view kPrefix = "leads.json.broken-";
  // The stamp has 15 characters: 8 of date, a dash at index 8 and 6 of time, as in
  // "20260304-050607". Checking the length first keeps the loop to exactly those.
  if (!name.starts_with(kPrefix) || name.size() != kPrefix.size() + 15) return false;
  const std::string_view stamp = name.substr(kPrefix.size());
  for (size_t i = 0; i < stamp.size(); ++i) {
    // isdigit is undefined for a negative char, hence the cast.
    if (i == 8 ? stamp[i] != '-' : !std::isdigit(static_cast<unsigned char>(stamp[i]))) {
      return false;
    }
  }
  return true;
}

std::vector<std::string> templateIDs(const Settings& s) {
  std::vector<std::string> ids;
  for (const auto& t : s.templates) ids.push_back(t.id);
  return ids;
}

std::string encodeIndented(const DataFile& d) {
  std::string out;
  JsonWriter w(out, true);
  writeJSONValue(w, d);
  return out;
}

TEST_F(StoreTest, MissingFileOpensWithDefaultsAndWritesNothingUntilSaved) {
  auto st = open();
  ASSERT_TRUE(st);
  EXPECT_EQ(st->path(), file);
  EXPECT_EQ(modeOf(dataDir), 0755);
  // The folder is made, but there is no backup either, because no file was read that could be
  // copied.
  EXPECT_THAT(filesInDataDir(), testing::IsEmpty());
  {
    StoreTesting t(*st);
    const DataFile& d = t.data();
    EXPECT_EQ(d.version, 1);
    // No list at all is kept apart from an empty one: it is saved as null, as the start of the
    // file below shows.
    EXPECT_FALSE(d.leads.has_value());
    EXPECT_FALSE(d.blocked.has_value());
    EXPECT_TRUE(d.searches.empty());
    EXPECT_EQ(d.settings.defaultCount, 20);
    EXPECT_EQ(d.settings.defaultSource, "google");
    EXPECT_EQ(d.settings.emailSubject, kDefaultSubject);
    EXPECT_EQ(d.settings.emailBody, kDefaultBody);
    EXPECT_THAT(templateIDs(d.settings), ElementsAre("first-contact", "follow-up", "offer-demo"));
    EXPECT_TRUE(t.blocked().empty());
  }

  ASSERT_TRUE(st->Save());
  const std::string saved = readBytes(file).value_or("");
  EXPECT_THAT(saved, testing::StartsWith("{\n  \"version\": 1,\n  \"leads\": null,\n"
                                         "  \"blocked\": null,\n  \"searches\": {},\n"));
  EXPECT_THAT(saved, HasSubstr("\"id\": \"offer-demo\""));
  // "my-template" is made from a subject or body of the user's own, and a new document holds just
  // the defaults.
  EXPECT_THAT(saved, Not(HasSubstr("my-template")));
  EXPECT_EQ(saved.back(), '}');
  EXPECT_EQ(modeOf(file), 0644);
  // Nothing is left behind but the file itself.
  EXPECT_THAT(filesInDataDir(), ElementsAre("leads.json"));
}

// The document as an older or hand-edited file might hold it, with the
// settings object given by each case.
std::string docWithSettings(std::string_view settings, std::string_view leads = "null") {
  // Both fragments go in as they are, so each has to be valid JSON. BlockedSetMirrorsTheDocument
  // counts on the two blocked keys given here.
  return std::string(R"({"version": 1, "leads": )") + std::string(leads) +
         R"(, "blocked": ["tel:5125550100", "web:bobs.example"], "searches": {}, "settings": )" +
         std::string(settings) + "}";
}

TEST_F(StoreTest, OpenFillsDefaultsAndNormalisesWithoutWritingTheFile) {
  const std::string body(kDefaultBody), earlier(kEarlierDefaultBody);
  std::string oneOff = earlier;
  oneOff[3] = 'T';  // "Hi There,"
  // Gives the text as a JSON string with its quotes, so the cases below add none around it.
  auto jsonText = [](const std::string& s) {
    std::string out;
    appendJsonString(out, s);
    return out;
  };
  // What opening makes of each: a has a title and no confidence, which gives high; b has an
  // unknown word, which gives low; c keeps its valid low although the contact was typed in; d has
  // a blank name, so its high is cleared; e was typed in without a confidence, which gives high.
  const std::string confidenceLeads =
      R"([{"id": "a", "contactName": "Maria Lopez", "contactTitle": "Owner"},)"
      R"( {"id": "b", "contactName": "Joe Park", "contactConfidence": "certain"},)"
      R"( {"id": "c", "contactName": "Ann Lee", "contactSource": "manual", "contactConfidence": "low"},)"
      R"( {"id": "d", "contactName": "  ", "contactConfidence": "high"},)"
      R"( {"id": "e", "contactName": "Sam Roe", "contactSource": "manual"}])";

  // The cases share one folder, so each finds the file and backup of the case before it; the
  // loop's check of the backup therefore also shows that opening replaces an old one.
  struct Case {
    std::string name;
    std::string doc;
    std::function<void(const DataFile&)> check;
  } cases[] = {
      {"version 7 is kept",
       R"({"version": 7, "settings": {"defaultCount": 5, "defaultSource": "osm"}})",
       [](const DataFile& d) {
         EXPECT_EQ(d.version, 7);
         EXPECT_EQ(d.settings.defaultCount, 5);
         EXPECT_EQ(d.settings.defaultSource, "osm");
       }},
      {"earlier default body replaced",
       docWithSettings(R"({"emailSubject": "Quick question for {business}", "emailBody": )" +
                       jsonText(earlier) + "}"),
       [&](const DataFile& d) {
         // A body equal to the earlier default counts as never edited: it moves on to the present
         // default, and no template is made of it.
         EXPECT_EQ(d.settings.emailBody, body);
         EXPECT_THAT(templateIDs(d.settings),
                     ElementsAre("first-contact", "follow-up", "offer-demo"));
       }},
      {"earlier body alone, subject empty",
       docWithSettings(R"({"emailBody": )" + jsonText(earlier) + "}"),
       [&](const DataFile& d) {
         // A missing subject stays empty when the document has a body. When both are missing, the
         // default subject is filled in, as the case "own templates kept" shows.
         EXPECT_EQ(d.settings.emailSubject, "");
         EXPECT_EQ(d.settings.emailBody, body);
         EXPECT_THAT(templateIDs(d.settings),
                     ElementsAre("first-contact", "follow-up", "offer-demo"));
       }},
      {"body one character off is the user's own",
       docWithSettings(R"({"emailSubject": "Quick question for {business}", "emailBody": )" +
                       jsonText(oneOff) + "}"),
       [&](const DataFile& d) {
         EXPECT_EQ(d.settings.emailBody, oneOff);
         // One differing letter is enough to make the text the user's own. It is kept unchanged
         // and also becomes the first template, ahead of the three built-in ones.
         ASSERT_THAT(templateIDs(d.settings),
                     ElementsAre("my-template", "first-contact", "follow-up", "offer-demo"));
         EXPECT_EQ(d.settings.templates[0].body, oneOff);
       }},
      {"legacy subject only", docWithSettings(R"({"emailSubject": "Hello again"})"),
       [&](const DataFile& d) {
         ASSERT_THAT(templateIDs(d.settings),
                     ElementsAre("my-template", "first-contact", "follow-up", "offer-demo"));
         EXPECT_EQ(d.settings.templates[0].name, "My template");
         EXPECT_EQ(d.settings.templates[0].subject, "Hello again");
         // The document has no body to go with its subject, so the template is completed with the
         // default one.
         EXPECT_EQ(d.settings.templates[0].body, body);
       }},
      {"empty templates refilled",
       docWithSettings(R"({"defaultCount": 40, "templates": [], "lastTemplate": "gone"})"),
       [](const DataFile& d) {
         EXPECT_EQ(d.settings.defaultCount, 40);
         EXPECT_THAT(templateIDs(d.settings),
                     ElementsAre("first-contact", "follow-up", "offer-demo"));
         // The id is kept although no template has it; opening does not check it against the list.
         EXPECT_EQ(d.settings.lastTemplate, "gone");
       }},
      {"own templates kept",
       docWithSettings(
           R"({"templates": [{"id": "t1", "name": "Mine", "subject": "S", "body": "B"}]})"),
       [](const DataFile& d) {
         // A list with at least one template is left alone: the built-in ones are added just when
         // it is missing or empty.
         EXPECT_THAT(templateIDs(d.settings), ElementsAre("t1"));
         EXPECT_EQ(d.settings.emailSubject, kDefaultSubject);
       }},
      {"confidence normalised", docWithSettings("{}", confidenceLeads),
       [](const DataFile& d) {
         ASSERT_TRUE(d.leads);
         std::vector<std::string> got;
         for (const Lead& l : *d.leads) got.push_back(l.contactConfidence);
         EXPECT_THAT(got, ElementsAre("high", "low", "low", "", "high"));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile(c.doc);
    auto st = open();
    ASSERT_TRUE(st);
    StoreTesting t(*st);
    c.check(t.data());
    // Opening never writes leads.json; the backup is the file as read.
    EXPECT_EQ(readBytes(file), c.doc);
    EXPECT_EQ(readBytes(dataDir + "/leads.backup.json"), c.doc);
    EXPECT_THAT(filesInDataDir(), ElementsAre("leads.backup.json", "leads.json"));
  }
}

// A large file is read from disk in pieces, straight into the records; one
// that needs repair is read again whole. Both give what reading the whole
// text gives, and both leave the file as read as the backup.
TEST_F(StoreTest, LargeFilesAndFilesNeedingRepairReadAsAWholeReadWould) {
  DataFile big;
  big.version = 1;
  big.leads.emplace();
  for (int i = 0; i < 6000; ++i) {
    Lead l;
    l.id = "lead" + std::to_string(i);
    l.name = "Business \"" + std::to_string(i) + "\" Caf\u00e9 \u00e9";
    l.phone = "(512) 555-" + std::to_string(1000 + i);
    l.notes = std::string(200, 'n');
    big.leads->push_back(l);
  }
  const std::string repaired =
      R"({"version": 1, "leads": [{"id": "a", "name": "Lone \udc00 and bad )"
      "\xff"
      R"( end"}]})";
  for (const std::string& bytes : {encodeIndented(big), repaired}) {
    SCOPED_TRACE(bytes.substr(0, 60));
    DataFile expected;
    ASSERT_TRUE(readDataFile(bytes, expected));
    writeFile(bytes);
    auto st = open();
    ASSERT_TRUE(st);
    StoreTesting t(*st);
    ASSERT_TRUE(t.data().leads);
    ASSERT_EQ(t.data().leads->size(), expected.leads->size());
    for (size_t i = 0; i < expected.leads->size(); ++i) {
      ASSERT_EQ((*t.data().leads)[i].name, (*expected.leads)[i].name) << i;
      ASSERT_EQ((*t.data().leads)[i].notes, (*expected.leads)[i].notes) << i;
    }
    EXPECT_TRUE(readBytes(dataDir + "/leads.backup.json") == bytes);
    EXPECT_THAT(filesInDataDir(), ElementsAre("leads.backup.json", "leads.json"));
  }
}

TEST_F(StoreTest, BlockedSetMirrorsTheDocument) {
  writeFile(docWithSettings("{}"));
  auto st = open();
  ASSERT_TRUE(st);
  StoreTesting t(*st);
  EXPECT_EQ(t.blocked(), (std::unordered_set<std::string>{"tel:5125550100", "web:bobs.example"}));
  t.data().blocked->emplace_back("pid:x");
  t.reindex();
  EXPECT_EQ(t.blocked().size(), 3u);
  EXPECT_TRUE(t.keys().empty());
}

TEST_F(StoreTest, SavedDocumentIsWrittenBackAsRead) {
  auto st = open();
  ASSERT_TRUE(st);
  std::string first;
  {
    StoreTesting t(*st);
    DataFile& d = t.data();
    d.version = 7;
    d.seeded = true;
    Lead l;
    l.id = "0011223344556677";
    l.name = "Kai's Café <Kona> & Co";
    l.emails = {"kai@kai.example"};
    l.socials = {{"instagram", "https://instagram.com/kai"}, {"facebook", "https://fb.com/kai"}};
    l.rating = 4.7;
    l.reviews = 31;
    l.lat = 19.6400055;
    l.lng = -155.9969261;
    l.foundAt = *Timestamp::parse("2026-03-04T05:06:07.123456+05:30");
    l.updatedAt = *Timestamp::parse("2026-03-04T05:06:07-10:00");
    l.contactName = "Kai Nakamura";
    l.contactTitle = "Owner";
    l.contactConfidence = "high";
    d.leads.emplace().push_back(l);
    d.blocked.emplace().emplace_back("tel:8085550100");
    SearchRecord r;
    r.query = "cafes in Kona";
    r.key = "osm|cafes in kona";
    r.pending = {l};
    r.firstRun = *Timestamp::parse("2026-03-04T05:06:07.5Z");
    d.searches[r.key] = r;
    d.settings.serpApiKey = "a1b2c3d4e5f6";
    ASSERT_TRUE(t.save());
    first = readBytes(file).value_or("");
  }
  EXPECT_THAT(first, HasSubstr("\"version\": 7,"));
  EXPECT_THAT(first, HasSubstr("\"seeded\": true\n}"));
  EXPECT_THAT(first, HasSubstr("2026-03-04T05:06:07.123456+05:30"));
  EXPECT_THAT(first, Not(HasSubstr("a1b2c3d4e5f6")));
  st.reset();

  auto again = open();
  ASSERT_TRUE(again);
  EXPECT_EQ(readBytes(dataDir + "/leads.backup.json"), first);
  ASSERT_TRUE(again->Save());
  EXPECT_EQ(readBytes(file), first);
  StoreTesting t(*again);
  EXPECT_EQ(t.data().settings.serpApiKey, "a1b2c3d4e5f6");
}

TEST_F(StoreTest, FileThatDoesNotParseIsSalvagedAndLeftAlone) {
  DataFile full;
  full.version = 1;
  full.leads.emplace(3, Lead{});
  const std::string whole = encodeIndented(full);
  // The line break after the first document is at offset whole.size(), so the value that must not
  // follow starts one further on.
  const std::string kSecondDocument =
      "The document root must not be followed by other values. (at offset " +
      std::to_string(whole.size() + 1) + ")";
  // In "bad number" the line break and indentation inside the literal count towards the offset.
  // The lat value starts at offset 78, so the error is about that number, and the tiny rating
  // before it was accepted. Indenting the literal differently would move the offset.
  struct Case {
    std::string name, bytes, reason;
  } cases[] = {
      {"empty", "", "unexpected end of JSON input"},
      {"cut short", whole.substr(0, whole.size() / 2), "unexpected end of JSON input"},
      {"not a document", "[1, 2, 3]", "json: cannot read array into value of type dataFile"},
      {"wrong type inside", R"({"version": 1, "leads": [{"name": 42}]})",
       "json: cannot read number into field Lead.name of type string"},
      // Read as one document, the second one's leads would go at the next save.
      {"two documents", whole + "\n" + whole, kSecondDocument},
      {"text after the document", whole + "\n}", kSecondDocument},
      {"bad number", R"({"version": 1, "leads": [{"rating": 1e-99999999999999999999,
          "lat": 99999999999999999999999999999999999999999999999931348623157e308}]})",
       "Number too big to be stored in double. (at offset 78)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Salvage copies carry a time in their names and would pile up from case to case, which would
    // upset the count of two files below.
    fs::remove_all(dataDir);
    writeFile(c.bytes);
    // Called directly, because the fixture's open() reports a store that does not open as a test
    // failure.
    auto st = OpenStore(dataDir, env());
    ASSERT_FALSE(st);
    // The user is shown the sentence; the text, which start-up logs, also
    // says what the parser found wrong and where.
    EXPECT_EQ(st.error().userMsg(), "leads.json could not be read; a copy was saved next to it");
    EXPECT_EQ(st.error().text(),
              c.reason + ": leads.json could not be read; a copy was saved next to it");
    EXPECT_EQ(readBytes(file), c.bytes);
    auto names = filesInDataDir();
    ASSERT_EQ(names.size(), 2u);  // leads.json and the copy, no backup
    EXPECT_EQ(names[0], "leads.json");
    EXPECT_TRUE(isSalvageName(names[1])) << names[1];
    EXPECT_EQ(readBytes(dataDir + "/" + names[1]), c.bytes);
    EXPECT_EQ(modeOf(dataDir + "/" + names[1]), 0644);
  }
}

TEST_F(StoreTest, ABrokenFileLeavesTheEarlierBackupAsItWas) {
  const std::string good = R"({"version": 1, "leads": [{"id": "a", "name": "Kept"}]})";
  writeFile(good);
  // The store is closed again at once; this opening is there to make the good backup.
  ASSERT_TRUE(OpenStore(dataDir, env()));
  ASSERT_EQ(readBytes(dataDir + "/leads.backup.json"), good);

  // The backup is written while the file is read; a file that proves broken
  // must not take the good backup's place, nor leave its partial copy.
  writeFile(R"({"version": 1, "leads": [{"id": "a", "name": )" + std::string(1 << 20, ' '));
  ASSERT_FALSE(OpenStore(dataDir, env()));
  EXPECT_EQ(readBytes(dataDir + "/leads.backup.json"), good);
  EXPECT_FALSE(fs::exists(dataDir + "/leads.backup.json.tmp"));
}

TEST_F(StoreTest, WhiteSpaceAfterTheDocumentIsFine) {
  DataFile full;
  full.version = 1;
  full.leads.emplace(2, Lead{});
  // The counterpart of "text after the document" above: a line break alone is accepted after the
  // closing brace, a second brace after it is not.
  writeFile(encodeIndented(full) + "\n\r\n\t  ");
  auto st = open();
  ASSERT_TRUE(st);
  EXPECT_EQ(StoreTesting(*st).data().leads->size(), 2u);
}

TEST_F(StoreTest, UnreadableFileIsThatError) {
  fs::create_directories(file);  // a folder in the file's place cannot be read
  auto st = OpenStore(dataDir, env());
  ASSERT_FALSE(st);
  // The content was never seen, so this is not the broken-file message meant for the user, and
  // neither a salvage copy nor a backup is made.
  EXPECT_FALSE(st.error().isUser());
  EXPECT_THAT(filesInDataDir(), ElementsAre("leads.json"));
}

TEST_F(StoreTest, ClearTextKeyIsProtectedAtTheNextSave) {
  const std::string key = "0f1e2d3c4b5a69788796a5b4c3d2e1f0";
  writeFile(docWithSettings(R"({"serpApiKey": ")" + key + R"("})"));
  {
    auto st = open();
    ASSERT_TRUE(st);
    StoreTesting t(*st);
    // A key without the protected prefix is taken as it stands, so a file from before the
    // protection, or one edited by hand, still works.
    EXPECT_EQ(t.data().settings.serpApiKey, key);
    ASSERT_TRUE(t.save());
  }
  const std::string saved = readBytes(file).value_or("");
  EXPECT_THAT(saved, Not(HasSubstr(key)));
  EXPECT_THAT(saved, HasSubstr("\"serpApiKey\": \"" + std::string(kProtectedKeyPrefix)));
  // The secret was made by that first save and can be read and written by its owner alone.
  EXPECT_EQ(modeOf(secretPath), 0600);

  auto st = open();
  ASSERT_TRUE(st);
  StoreTesting t(*st);
  EXPECT_EQ(t.data().settings.serpApiKey, key);
}

// The backup of a file that held the key in clear holds it sealed, as the
// next save writes it, and is otherwise the file byte for byte: for a file
// read in pieces, a large one, and one read again whole to be repaired.
TEST_F(StoreTest, ClearTextKeyIsSealedInTheBackup) {
  const std::string key = "5e6f7a8b9c0d1e2f3a4b5c6d7e8f9a0b";
  DataFile big;
  big.version = 1;
  big.leads.emplace();
  for (int i = 0; i < 3000; ++i) {
    Lead l;
    l.id = "lead" + std::to_string(i);
    l.name = "Caf\u00e9 \"" + std::to_string(i) + "\"";
    l.notes = "serpApiKey: " + key;  // a lead's text is the user's, kept as it is
    big.leads->push_back(l);
  }
  big.settings.serpApiKey = key;
  std::string bigBytes;
  {
    JsonWriter w(bigBytes, true);
    writeDataFile(w, big, key);  // the key written as it stands, in clear
  }
  const std::string small =
      docWithSettings(R"({"serpApiKey": ")" + key + R"(", "defaultCount": 5})");
  const std::string repaired = R"({"version": 1, "leads": [{"id": "a", "name": "bad )"
                               "\xff"
                               R"("}],)"
                               R"( "settings": {"serpApiKey": ")" +
                               key + R"("}})";
  for (const std::string& bytes : {small, bigBytes, repaired}) {
    SCOPED_TRACE(bytes.substr(0, 40));
    fs::remove_all(tmp.path());
    writeFile(bytes);
    {
      auto st = open();
      ASSERT_TRUE(st);
      EXPECT_EQ(StoreTesting(*st).data().settings.serpApiKey, key);
      EXPECT_EQ(readBytes(file), bytes);  // the file itself waits for the save
      ASSERT_TRUE(st->Save());
    }
    const std::string saved = readBytes(file).value_or("");
    const std::string marker = "\"serpApiKey\": \"" + std::string(kProtectedKeyPrefix);
    const size_t at = saved.find(marker);
    ASSERT_NE(at, std::string::npos);
    const size_t from = at + std::string_view("\"serpApiKey\": ").size();
    const std::string sealed = saved.substr(from, saved.find('"', from + 1) + 1 - from);

    std::string want = bytes;
    const std::string clear = "\"serpApiKey\": \"" + key + "\"";
    const size_t keyAt = want.rfind(clear);
    ASSERT_NE(keyAt, std::string::npos);
    want.replace(keyAt + clear.size() - key.size() - 2, key.size() + 2, sealed);
    const std::string backup = readBytes(dataDir + "/leads.backup.json").value_or("");
    EXPECT_TRUE(backup == want) << backup.substr(0, 300);
    EXPECT_THAT(backup, Not(HasSubstr(clear)));
  }

  // Where no key can be sealed, the backup keeps the file as it is, key and
  // all, as the file itself must until a save can seal it.
  fs::remove_all(tmp.path());
  writeFile(small);
  ASSERT_TRUE(OpenStore(dataDir, StoreEnv{&realFiles(), ""}));
  EXPECT_EQ(readBytes(dataDir + "/leads.backup.json"), small);
}

// A leads.json that is not a regular file is refused at once, as an
// unreadable one is: a link to a device that never ends, a pipe that would
// wait for a writer, a file too large to read. Nothing is written. A link to
// a regular file is read as the file.
TEST_F(StoreTest, LeadFileThatIsNotARegularFileIsRefusedAtOnce) {
  struct Case {
    std::string name;
    std::function<void()> make;
    std::string reason;
  } cases[] = {
      {"a link to /dev/zero", [&] { fs::create_symlink("/dev/zero", file); },
       "open " + file + ": not a regular file"},
      {"a pipe", [&] { ASSERT_EQ(::mkfifo(file.c_str(), 0644), 0); },
       "open " + file + ": not a regular file"},
      {"over 2 GiB",
       [&] {
         writeBytes(file, "{}");
         fs::resize_file(file, kMaxReadBytes + 1);  // sparse: no room taken
       },
       "read " + file + ": larger than 2 GiB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dataDir);
    fs::create_directories(dataDir);
    c.make();
    auto opening = std::async(std::launch::async, [&] { return OpenStore(dataDir, env()); });
    if (opening.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
      ADD_FAILURE() << "the open waited";
      const int writer = ::open(file.c_str(), O_WRONLY | O_NONBLOCK);  // lets it go
      if (writer >= 0) ::close(writer);
    }
    auto st = opening.get();
    ASSERT_FALSE(st);
    EXPECT_EQ(st.error().text(), c.reason);
    EXPECT_THAT(filesInDataDir(), ElementsAre("leads.json"));
  }

  fs::remove_all(dataDir);
  const std::string elsewhere = tmp / "synced/leads.json";
  fs::create_directories(tmp / "synced");
  writeBytes(elsewhere, docWithSettings(R"({"defaultCount": 7})"));
  fs::create_directories(dataDir);
  fs::create_symlink(elsewhere, file);
  auto st = open();
  ASSERT_TRUE(st);
  EXPECT_EQ(StoreTesting(*st).data().settings.defaultCount, 7);
  EXPECT_EQ(readBytes(dataDir + "/leads.backup.json"), readBytes(elsewhere));
}

TEST_F(StoreTest, ProtectedKeyWithoutItsSecretOpensAsNoKey) {
  {
    auto st = open();
    ASSERT_TRUE(st);
    StoreTesting t(*st);
    t.data().settings.serpApiKey = "k-123";
    ASSERT_TRUE(t.save());
  }
  // The file still holds the protected text, but nothing can turn it back into the key. Opening
  // treats that as no key set, not as an error.
  fs::remove(secretPath);
  auto st = open();
  ASSERT_TRUE(st);
  StoreTesting t(*st);
  EXPECT_EQ(t.data().settings.serpApiKey, "");
  // Without a key there is nothing to protect, so saving needs no secret.
  ASSERT_TRUE(t.save());
  // The save writes the empty key over the protected text, so putting the secret back afterwards
  // would not bring the key back.
  EXPECT_THAT(readBytes(file).value_or(""), HasSubstr("\"serpApiKey\": \"\","));
  EXPECT_FALSE(fs::exists(secretPath));
}

// Adds a lead so that the next save has something new to write.
void addLead(Store& st, const std::string& name) {
  // Goes past the store's own adding: the lead is not completed or entered in the indexes, which
  // is enough for tests that look just at what is saved.
  StoreTesting t(st);
  DataFile& d = t.data();
  // A new document has no list at all, so the first lead has to create it.
  if (!d.leads) d.leads.emplace();
  Lead l;
  l.id = name;
  l.name = name;
  d.leads->push_back(l);
}

TEST_F(StoreTest, FailedSaveLeavesTheFileAsItWasAndNoPartialTemporaryFile) {
  FaultyFiles faulty;
  auto st = open(&faulty);
  ASSERT_TRUE(st);
  addLead(*st, "first");
  ASSERT_TRUE(st->Save());
  const std::string before = readBytes(file).value_or("");
  ASSERT_THAT(before, HasSubstr("first"));

  struct Case {
    std::string name;
    std::function<void()> fault;
    std::string error;         // as shown: the folder's path, which names the user's home, left out
    std::string logged;        // as logged: with the paths
    bool tmpHoldsNewDocument;  // after a failed rename the temporary file stays whole
  } cases[] = {
      {"disk full", [&] { faulty.failWritesAfter(100); },
       "write leads.json.tmp: no space left on device",
       "couldn't save " + file + ": write " + file + ".tmp: no space left on device", false},
      {"disk full at once", [&] { faulty.failWritesAfter(0); },
       "write leads.json.tmp: no space left on device",
       "couldn't save " + file + ": write " + file + ".tmp: no space left on device", false},
      {"rename refused", [&] { faulty.failRenames(EACCES); },
       "rename leads.json.tmp leads.json: permission denied",
       "rename " + file + ".tmp " + file + ": permission denied", true},
      {"rename across file systems", [&] { faulty.failRenames(EXDEV); },
       "rename leads.json.tmp leads.json: invalid cross-device link",
       "rename " + file + ".tmp " + file + ": invalid cross-device link", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    faulty.heal();
    c.fault();
    addLead(*st, "lead during " + c.name);
    ::testing::internal::CaptureStderr();
    Status s = st->Save();
    const std::string log = ::testing::internal::GetCapturedStderr();
    ASSERT_FALSE(s);
    EXPECT_EQ(s.error().text(), c.error);
    EXPECT_EQ(s.error().kind(), Error::Kind::kFile);
    EXPECT_THAT(log, HasSubstr(c.logged));
    EXPECT_EQ(readBytes(file), before);
    if (c.tmpHoldsNewDocument) {
      const std::string tmpBytes = readBytes(file + ".tmp").value_or("");
      EXPECT_THAT(tmpBytes, HasSubstr("lead during " + c.name));
      EXPECT_EQ(tmpBytes.back(), '}');
    } else {
      EXPECT_FALSE(fs::exists(file + ".tmp"));
    }
    // The document in memory keeps the change, and the next good save writes it.
    StoreTesting t(*st);
    EXPECT_EQ(t.data().leads->back().name, "lead during " + c.name);
  }

  faulty.heal();
  ASSERT_TRUE(st->Save());
  const std::string after = readBytes(file).value_or("");
  EXPECT_THAT(after, HasSubstr("lead during rename across file systems"));
  EXPECT_THAT(after, HasSubstr("lead during disk full at once"));
  EXPECT_FALSE(fs::exists(file + ".tmp"));
}

TEST_F(StoreTest, OpeningClearsTemporaryFilesOfBrokenWrites) {
  // What a run that ended in the middle of its save and of its backup left.
  fs::create_directories(dataDir);
  writeBytes(file, R"({"version": 1, "leads": null})");
  writeBytes(file + ".tmp", R"({"version": 1, "le)");
  writeBytes(dataDir + "/leads.backup.json.tmp", R"({"vers)");
  ASSERT_TRUE(open());
  EXPECT_FALSE(fs::exists(file + ".tmp"));
  EXPECT_FALSE(fs::exists(dataDir + "/leads.backup.json.tmp"));
  // The backup was made anew from leads.json; nothing of the cut-off temporary copy went into it.
  EXPECT_EQ(readBytes(dataDir + "/leads.backup.json"), R"({"version": 1, "leads": null})");

  // A backup whose write fails leaves no partial file either, and the store
  // opens all the same.
  FaultyFiles faulty;
  // Limits the faults to the backup and its temporary file, whose path contains the same text.
  // Five bytes get through, so there is a partial file to remove.
  faulty.onlyPathsContaining("leads.backup.json");
  faulty.failWritesAfter(5);
  // The opening above left a good backup; with it gone, the last check speaks of this opening
  // alone.
  fs::remove(dataDir + "/leads.backup.json");
  ASSERT_TRUE(open(&faulty));
  EXPECT_FALSE(fs::exists(dataDir + "/leads.backup.json.tmp"));
  EXPECT_FALSE(fs::exists(dataDir + "/leads.backup.json"));
}

// Passes every call to the real files and notes the writes, renames and
// folder flushes in order.
class RecordingFiles : public Files {
 public:
  std::vector<std::string> calls;

  Result<std::string> readFile(const std::string& path) override {
    return realFiles().readFile(path);
  }
  Status writeFile(const std::string& path, std::string_view data, unsigned mode,
                   bool flush) override {
    // The flush is part of the note, so a save that stopped asking for it would fail the test even
    // with the calls in the right order. Reading and making folders are passed on without a note.
    calls.push_back("write " + path + (flush ? " flushed" : ""));
    return realFiles().writeFile(path, data, mode, flush);
  }
  Status rename(const std::string& from, const std::string& to) override {
    calls.push_back("rename " + from + " " + to);
    return realFiles().rename(from, to);
  }
  Status syncDir(const std::string& dir) override {
    calls.push_back("sync " + dir);
    return realFiles().syncDir(dir);
  }
  Status makeDirs(const std::string& path, unsigned mode) override {
    return realFiles().makeDirs(path, mode);
  }
};

TEST_F(StoreTest, SaveFlushesTheFileBeforeTheRenameAndTheFolderAfterIt) {
  RecordingFiles recording;
  auto st = open(&recording);
  ASSERT_TRUE(st);
  ASSERT_TRUE(st->Save());
  // The bytes have to be on disk before the name leads.json points to them, or a power cut could
  // leave an empty or partial file under that name. The folder is flushed last because the rename
  // itself is a change to the folder. No backup shows up, as there was no file to copy at opening.
  EXPECT_THAT(recording.calls, ElementsAre("write " + file + ".tmp flushed",
                                           "rename " + file + ".tmp " + file, "sync " + dataDir));

  FaultyFiles faulty;
  st = open(&faulty);
  ASSERT_TRUE(st);
  // A folder that cannot be flushed is reported: the new file is in place but
  // may not survive a power cut.
  faulty.failSyncDir(EIO);
  addLead(*st, "unsynced");
  Status s = st->Save();
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().text(), "sync data folder: input/output error");
  // The flush comes after the rename, so unlike the other failed saves this one has already
  // replaced the file.
  EXPECT_THAT(readBytes(file).value_or(""), HasSubstr("unsynced"));
}

// FaultyFiles that can also refuse what a read-only folder refuses: the
// stand-in for one when the test may not mount a folder read-only.
class ReadOnlyFolderFiles : public FaultyFiles {
 public:
  void makeReadOnly() {
    readOnly_ = true;
    failCreates(EACCES);
    failRenames(EACCES);
  }

  Status writeFile(const std::string& path, std::string_view data, unsigned mode,
                   bool flush) override {
    if (readOnly_) return refused(path);
    return FaultyFiles::writeFile(path, data, mode, flush);
  }
  Status writeFilePieces(const std::string& path, const NextPiece& next, unsigned mode,
                         bool flush) override {
    if (readOnly_) return refused(path);
    return FaultyFiles::writeFilePieces(path, next, mode, flush);
  }

 private:
  static Status refused(const std::string& path) {
    return fail(Error::fromErrno("open " + path, EACCES));
  }

  std::atomic<bool> readOnly_ = false;
};

// Saves `st` while its data folder `dir` is mounted read-only on itself,
// which even root cannot write. A child process makes the mount in a mount
// namespace of its own, which nothing outside it sees, saves, and sends the
// outcome back; the mount shows the same folder, so a file the save changed
// is changed for the caller too. nullopt when the system does not allow the
// mount (without CAP_SYS_ADMIN, as in many containers).
std::optional<Status> saveInReadOnlyMount(Store& st, const std::string& dir) {
  // How the child ends; a failed save's error text comes through the pipe.
  constexpr int kSaveFailed = 10, kSaved = 11, kCannotMount = 12;
  int fds[2];
  if (pipe(fds) != 0) return fail(Error::fromErrno("pipe", errno));
  const pid_t pid = fork();
  if (pid < 0) {
    const int err = errno;
    close(fds[0]);
    close(fds[1]);
    return fail(Error::fromErrno("fork", err));
  }
  if (pid == 0) {
    close(fds[0]);
    const char* folder = dir.c_str();
    // The namespace's mounts are made private first, so that the read-only
    // one does not spread back to the parent's.
    if (unshare(CLONE_NEWNS) != 0 ||
        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount(folder, folder, nullptr, MS_BIND, nullptr) != 0 ||
        mount(nullptr, folder, nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
      _exit(kCannotMount);
    }
    const Status s = st.Save();
    if (s) _exit(kSaved);
    const std::string text = s.error().text();
    (void)!write(fds[1], text.data(), text.size());
    _exit(kSaveFailed);
  }
  close(fds[1]);
  std::string text;
  char buf[512];
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) {
    text.append(buf, static_cast<size_t>(n));
  }
  close(fds[0]);
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return fail(Error::fromErrno("waitpid", errno));
  if (!WIFEXITED(status)) {
    return fail("the saving child was killed: status " + std::to_string(status));
  }
  switch (WEXITSTATUS(status)) {
    case kCannotMount:
      return std::nullopt;
    case kSaved:
      return Status();
    case kSaveFailed:
      return fail(text);
    default:
      break;
  }
  return fail("the saving child exited with " + std::to_string(WEXITSTATUS(status)));
}

// Root ignores folder permissions, so as root the folder is mounted
// read-only, or failing that its refusals are played by the file layer.
TEST_F(StoreTest, ReadOnlyFolderFailsTheSaveAndKeepsTheFile) {
  ReadOnlyFolderFiles files;
  auto st = open(&files);
  ASSERT_TRUE(st);
  ASSERT_TRUE(st->Save());
  const std::string before = readBytes(file).value_or("");
  addLead(*st, "new");
  Status s;
  std::string want;
  if (geteuid() != 0) {
    fs::permissions(dataDir, fs::perms(0555));
    s = st->Save();
    fs::permissions(dataDir, fs::perms(0755));
    want = "open leads.json.tmp: permission denied";
  } else if (std::optional<Status> mounted = saveInReadOnlyMount(*st, dataDir)) {
    s = *mounted;
    want = "open leads.json.tmp: read-only file system";
  } else {
    files.makeReadOnly();
    s = st->Save();
    want = "open leads.json.tmp: permission denied";
  }
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().text(), want);
  EXPECT_EQ(readBytes(file), before);
  EXPECT_FALSE(fs::exists(file + ".tmp"));
}

TEST_F(StoreTest, FailedBackupOrSalvageCopyDoesNotChangeTheOutcome) {
  FaultyFiles faulty;
  writeFile(docWithSettings("{}"));
  faulty.onlyPathsContaining("leads.backup.json");
  faulty.failWritesAfter(0);
  auto st = open(&faulty);
  ASSERT_TRUE(st);
  EXPECT_FALSE(fs::exists(dataDir + "/leads.backup.json"));

  writeFile("{\"version\": ");
  // Now the salvage copy is the write that fails. The caller still gets the broken file's error,
  // not the one of the copy.
  faulty.onlyPathsContaining(".broken-");
  auto broken = OpenStore(dataDir, env(&faulty));
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error().userMsg(), "leads.json could not be read; a copy was saved next to it");
}

TEST_F(StoreTest, KeyThatCannotBeProtectedFailsTheSaveWithoutWriting) {
  auto st = open();
  ASSERT_TRUE(st);
  // With no key set this save needs no secret, so it gives a good file to compare with.
  ASSERT_TRUE(st->Save());
  const std::string before = readBytes(file).value_or("");
  // A file where the secret's folder should be: the secret cannot be made.
  fs::create_directories(fs::path(secretPath).parent_path().parent_path());
  // secret.key belongs in share/Pemberlox; a plain file of that name keeps the folder from being
  // made, while share itself exists.
  writeBytes(fs::path(secretPath).parent_path().string(), "not a folder");
  StoreTesting t(*st);
  t.data().settings.serpApiKey = "k-456";
  Status s = t.save();
  ASSERT_FALSE(s);
  // The rest of the text comes from the failed file operation, so just the beginning is fixed.
  EXPECT_THAT(s.error().text(), testing::StartsWith("protect the SerpApi key: "));
  EXPECT_EQ(readBytes(file), before);
  // The key is protected before the temporary file is opened, so a failure there leaves nothing to
  // clean up.
  EXPECT_FALSE(fs::exists(file + ".tmp"));
}

}  // namespace
}  // namespace pemberlox
