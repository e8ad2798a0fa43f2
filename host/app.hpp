// The run cycle of the serving host.
#pragma once

#include <optional>
#include <string>

#include "http/router.hpp"
#include "paths.hpp"

namespace zk {

// The route table, each route bound to the fixed paths it needs.
http::Router buildRoutes(const Paths& paths);

// Makes sure the document exists, serves the client and the routes on the loopback
// address, opens the app window and waits until it closes, then stops the server.
// Returns the error text when the host could not be brought up.
std::optional<std::string> runApp(const Paths& paths);

}  // namespace zk
