#include "http/router.hpp"

namespace zk::http {

PathRoutes& Router::routesOf(const std::string& path) {
  for (PathRoutes& routes : routes_) {
    if (routes.path == path) return routes;
  }
  routes_.push_back(PathRoutes{path, {}, {}, {}});
  return routes_.back();
}

void Router::add(Route route) {
  PathRoutes& routes = routesOf(route.path);
  if (route.methods.empty()) {
    routes.anyMethod = std::move(route.handler);
    return;
  }
  for (std::string& method : route.methods) routes.byMethod.emplace_back(method, route.handler);
}

void Router::setHeader(const std::string& path, const std::string& name, std::string value) {
  routesOf(path).headers.set(name, std::move(value));
}

const PathRoutes* Router::find(const std::string& path) const {
  const PathRoutes* fallback = nullptr;
  for (const auto& routes : routes_) {
    if (routes.path == path) return &routes;
    if (routes.path == "/") fallback = &routes;
  }
  return fallback;
}

Response Router::dispatch(Request& request) const {
  const PathRoutes* routes = find(request.path);
  if (!routes) return errorReply(404, "404 page not found");
  const Handler* handler = routes->anyMethod ? &routes->anyMethod : nullptr;
  for (const auto& [method, candidate] : routes->byMethod) {
    if (method == request.method) {
      handler = &candidate;
      break;
    }
  }
  Response reply = handler ? (*handler)(request) : emptyReply(405);
  for (const auto& [name, value] : routes->headers.fields()) reply.headers.set(name, value);
  return reply;
}

}  // namespace zk::http
