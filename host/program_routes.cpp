#include "program_routes.hpp"

#include <cstdint>
#include <string>

#include <boost/json/object.hpp>

#include "http/replies.hpp"
#include "platform/files.hpp"
#include "platform/platform.hpp"

namespace zk {
namespace {

namespace json = boost::json;

constexpr std::uint64_t kMaxConfigBytes = 1'048'576;

// Keeps whatever arrived, up to the cap, even when the body broke off or ran longer:
// the configuration text is the client's own and nothing here depends on it. The file
// is replaced whole, so a failed write leaves the previous one as it was, and the
// failure is answered as one.
http::Response saveConfig(http::Request& request, const Paths& paths) {
  std::string bytes;
  std::string readError;
  request.readBody(bytes, kMaxConfigBytes, readError);
  if (bytes.size() > kMaxConfigBytes) bytes.resize(kMaxConfigBytes);
  std::string error;
  if (!replaceFileContents(paths.configFile, bytes, 0600, error)) {
    return http::errorReply(500, error);
  }
  return http::emptyReply(204);
}

}  // namespace

void addProgramRoutes(http::Router& router, const Paths& paths) {
  router.add({"/api/meta", {"GET"}, [paths](http::Request&) {
                return http::jsonReply(json::object{{"version", "5.0.0"},
                                                    {"userData", paths.dataFolder},
                                                    {"platform", platform::name()}});
              }});
  router.add({"/api/open-data", {"POST"}, [paths](http::Request&) {
                platform::openInExplorer(paths.dataFolder);
                return http::jsonReply(json::object{{"ok", true}});
              }});
  router.add({"/api/config", {"POST"}, [paths](http::Request& request) {
                return saveConfig(request, paths);
              }});
}

}  // namespace zk
