#include "http/router.hpp"

#include <algorithm>

namespace zk::http {

void Router::add(Route route) {
  routes_.push_back(std::move(route));
}

const Route* Router::find(const std::string& path) const {
  const Route* fallback = nullptr;
  for (const auto& route : routes_) {
    if (route.path == path) return &route;
    if (route.path == "/") fallback = &route;
  }
  return fallback;
}

Response Router::dispatch(Request& request) const {
  const Route* route = find(request.path);
  if (!route) return errorReply(404, "404 page not found");
  if (!route->methods.empty() && std::find(route->methods.begin(), route->methods.end(),
                                           request.method) == route->methods.end()) {
    return emptyReply(405);
  }
  return route->handler(request);
}

}  // namespace zk::http
