// JSON form of the records: the data file and the API answers share it. Keys
// are written in record order, maps in byte order, and the fields marked
// "left out when empty" in records.h are skipped when empty or zero. Decoding
// ignores unknown keys, leaves fields of missing or null keys untouched (so
// decode into a fresh record), and fails on a value of the wrong type.
// Stateless functions; thread-safe as long as each call has its own writer.
#pragma once

#include <string_view>

#include "base/error.h"
#include "base/json_reader.h"
#include "base/json_writer.h"
#include "store/records.h"

namespace pemberlox {

Status decodeJSON(const JsonValue& v, Lead& out);
Status decodeJSON(const JsonValue& v, SearchRecord& out);
Status decodeJSON(const JsonValue& v, EmailTemplate& out);
Status decodeJSON(const JsonValue& v, Settings& out);
Status decodeJSON(const JsonValue& v, DataFile& out);

// Reads the bytes of a data file into `out`: one JSON document with nothing
// after it but white space, since a second document would be dropped at the
// next save. The error gives the parser's reason and the byte offset where it
// stopped, or the field of the wrong type. The parsed tree is gone on return.
Status readDataFile(std::string_view bytes, DataFile& out);

void writeJSONValue(JsonWriter& w, const Lead& l);
void writeJSONValue(JsonWriter& w, const SearchRecord& r);
void writeJSONValue(JsonWriter& w, const EmailTemplate& t);
// Writes the key as held in memory (clear text).
void writeJSONValue(JsonWriter& w, const Settings& s);
void writeJSONValue(JsonWriter& w, const DataFile& d);

// The document as the data file holds it: the same as writeJSONValue, except
// that `serpApiKey` is written as `storedKey` (its protected form).
void writeDataFile(JsonWriter& w, const DataFile& d, std::string_view storedKey);

}  // namespace pemberlox
