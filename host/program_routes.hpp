// The routes about the program rather than the document: what it is and where its
// data lives, showing that folder, and the client's configuration text.
#pragma once

#include "http/router.hpp"
#include "paths.hpp"

namespace zk {

// Registers /api/meta, /api/open-data and /api/config.
void addProgramRoutes(http::Router& router, const Paths& paths);

}  // namespace zk
