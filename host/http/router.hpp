// The route table: exact paths, "/" taking everything else, and the method rule.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "http/message.hpp"

namespace zk::http {

using Handler = std::function<Response(Request&)>;

struct Route {
  std::string path;                  // matched exactly; "/" matches every other path
  std::vector<std::string> methods;  // accepted methods, exact letter case; empty: any
  Handler handler;
};

class Router {
 public:
  void add(Route route);
  // Finds the route for the request's path, answers 405 with no body (and no Allow
  // header) for a method the route does not accept, else runs its handler.
  Response dispatch(Request& request) const;
  // The route that would serve a path, or nullptr (used by the access checks).
  const Route* find(const std::string& path) const;

 private:
  std::vector<Route> routes_;
};

}  // namespace zk::http
