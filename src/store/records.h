// The records of the data file: one document (`DataFile`) holding every lead,
// the blocked duplicate keys, the history of searches and the settings.
// Plain values with no behaviour of their own; the `Store` owns the document
// and guards it with its lock, copies may travel between threads freely.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/timestamp.h"

namespace pemberlox {

// One business in the user's list.
struct Lead {
  std::string id;  // 16 lower-case hexadecimal digits from newID
  std::string name;
  std::string category;
  std::string address;
  std::string phone;
  std::string website;
  std::vector<std::string> emails;             // in the order found; never written as null
  std::map<std::string, std::string> socials;  // network name -> address; never written as null
  double rating = 0;
  int64_t reviews = 0;
  std::string mapsUrl;
  double lat = 0;       // left out of the file when 0
  double lng = 0;       // left out of the file when 0
  std::string source;   // "google", "osm" or "import"
  std::string placeId;  // left out when empty, as are cid and osmId
  std::string cid;
  std::string osmId;
  std::string query;
  Timestamp foundAt;
  std::string status;
  std::string notes;
  Timestamp updatedAt;
  bool enriched = false;
  std::string contactName;  // the four contact fields are left out when empty
  std::string contactTitle;
  std::string contactSource;      // "manual" or the address of the page the person was seen on
  std::string contactConfidence;  // "high", "low" or empty
};

// One distinct search, keyed in `DataFile::searches` by its query key.
struct SearchRecord {
  std::string query;
  std::string key;
  std::string source;
  std::string nextParams;  // left out when empty
  bool exhausted = false;
  std::vector<Lead> pending;  // fetched beyond the number wanted; left out when empty
  int64_t runs = 0;
  int64_t found = 0;
  int64_t skipped = 0;
  int64_t pagesUsed = 0;
  Timestamp firstRun;
  Timestamp lastRun;
};

struct EmailTemplate {
  std::string id;
  std::string name;
  std::string subject;
  std::string body;
};

struct Settings {
  // Clear text in memory; only the file holds the protected form.
  std::string serpApiKey;
  std::string defaultSource;
  int64_t defaultCount = 0;
  // The single template of older data files; read only to seed the starter
  // templates. Left out when empty, as are templates and lastTemplate.
  std::string emailSubject;
  std::string emailBody;
  std::vector<EmailTemplate> templates;
  std::string lastTemplate;
};

// The whole document. `leads` and `blocked` stay null (nullopt) until
// something is put in them, and are written as null then.
struct DataFile {
  int64_t version = 0;  // written back as read, never interpreted
  std::optional<std::vector<Lead>> leads;
  std::optional<std::vector<std::string>> blocked;
  std::map<std::string, SearchRecord> searches;
  Settings settings;
  bool seeded = false;  // written only when true; nothing depends on it
};

// A contact person found on a business's web site.
struct Person {
  std::string name;
  std::string title;   // may be empty
  std::string source;  // address of the page where the person was first seen
};

}  // namespace pemberlox
