// The route table: exact paths, "/" taking everything else, a handler per method.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "http/message.hpp"

namespace zk::http {

using Handler = std::function<Response(Request&)>;

// One registration: the handler serves each listed method of the path. A path may be
// registered again for other methods, each with a handler of its own.
struct Route {
  std::string path;                  // matched exactly; "/" matches every other path
  std::vector<std::string> methods;  // exact letter case; empty: every method
  Handler handler;
};

// What the table holds for one path.
struct PathRoutes {
  std::string path;
  std::vector<std::pair<std::string, Handler>> byMethod;
  Handler anyMethod;  // set by a registration that lists no method
  Headers headers;    // set on every reply of the path, its 405 included
};

class Router {
 public:
  void add(Route route);
  // A header every reply of `path` carries, the router's 405 included.
  void setHeader(const std::string& path, const std::string& name, std::string value);

  // Finds the routes of the request's path, answers 405 with no body (and no Allow
  // header) for a method it has no handler for, else runs the method's handler.
  Response dispatch(Request& request) const;
  // The routes that would serve a path, or nullptr (used by the access checks).
  const PathRoutes* find(const std::string& path) const;

 private:
  PathRoutes& routesOf(const std::string& path);

  std::vector<PathRoutes> routes_;
};

}  // namespace zk::http
