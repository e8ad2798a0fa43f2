// The database document on disk, and the routes that read and replace it.
//
// The host stores the document as the exact bytes the client sent and looks inside it
// only to tell whether it still holds any record. Every replacement of the data file
// goes through one process-wide lock, is flushed to disk under a temporary name and
// then renamed into place, so a reader sees the old file or the new one, never a mix.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include "http/router.hpp"
#include "json_outline.hpp"
#include "paths.hpp"

namespace zk {

// The demo seed document as compact JSON text (compiled in from host/demo_seed.json).
std::string_view demoSeedText();

// The seed parsed afresh into a generic value.
boost::json::value parseDemoSeed();

// Largest document a save accepts.
inline constexpr std::uint64_t kMaxDocumentBytes = 33'554'432;

// Replaces the file at `path` with `bytes`: writes "<path>.tmp" (0600), flushes it to
// disk and renames it over `path`, all under the lock every writer of the data file
// shares. On failure `path` is left as it was and `error` holds the reason; a temporary
// file whose rename failed stays behind.
bool replaceDataFile(const std::string& path, std::string_view bytes, std::string& error);

// Encodes `value` indented (keys sorted) and replaces the file with it as above.
bool jsonWrite(const std::string& path, const boost::json::value& value, std::string& error);

// Reads the whole file and parses it into `target`. A text that is not JSON, or whose
// top level is not an object, is an error.
bool jsonRead(const std::string& path, boost::json::object& target, std::string& error);

// Reads a whole file into memory.
bool readWholeFile(const std::string& path, std::string& out, std::string& error);

// Makes sure the data file exists and holds records: writes the demo seed document
// when the file is missing, or when it is a JSON object none of whose nine record
// collections is a non-empty array. Leaves any other file alone. Reports nothing.
void ensureState(const std::string& dataFile);

// Registers /api/state, /api/reset-demo, /api/config, /api/meta and /api/open-data.
void addStateRoutes(http::Router& router, const Paths& paths);

}  // namespace zk
