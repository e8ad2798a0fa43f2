// Replies, query parameters and the route table's matching rules.
#include <gtest/gtest.h>

#include <vector>

#include <boost/json.hpp>

#include "http/message.hpp"
#include "http/replies.hpp"
#include "http/router.hpp"

using namespace zk::http;

namespace {

// A handler whose reply body names it.
Handler answering(const char* name) {
  return [name](Request&) {
    Response r;
    r.body = name;
    return r;
  };
}

}  // namespace

TEST(WriteJson, CompactSortedEscapedWithOneLineFeed) {
  Response reply;
  reply.status = 201;
  reply.headers.set("Content-Type", "text/plain");
  boost::json::object value{{"ok", true}, {"data", "<a&b>\u2028"}};
  writeJSON(reply, value);
  EXPECT_EQ(reply.status, 201);  // the status is the caller's
  EXPECT_EQ(reply.headers.get("content-type"), "application/json; charset=utf-8");
  EXPECT_EQ(reply.body, "{\"data\":\"\\u003ca\\u0026b\\u003e\\u2028\",\"ok\":true}\n");

  EXPECT_EQ(jsonReply(boost::json::object{{"ok", true}}).body, "{\"ok\":true}\n");
}

TEST(ErrorReply, PlainTextWithNosniffAndNoStaleLength) {
  Response reply;
  reply.headers.set("Cache-Control", "no-store");
  reply.headers.set("Content-Length", "99");
  setError(reply, 400, "invalid json");
  EXPECT_EQ(reply.status, 400);
  EXPECT_EQ(reply.body, "invalid json\n");
  EXPECT_EQ(reply.headers.get("Content-Type"), "text/plain; charset=utf-8");
  EXPECT_EQ(reply.headers.get("X-Content-Type-Options"), "nosniff");
  EXPECT_FALSE(reply.headers.has("Content-Length"));
  EXPECT_EQ(reply.headers.get("Cache-Control"), "no-store");
}

TEST(QueryValue, FirstValueDecodedWithPlusAsSpace) {
  struct Case {
    const char* query;
    const char* expected;
  } cases[] = {
      {"token=att%3Aabc-x.pdf", "att:abc-x.pdf"},
      {"token=a+b&token=second", "a b"},
      {"other=1&token=%E0%A6%95", "\xe0\xa6\x95"},
      {"token", ""},
      {"", ""},
      {"tokens=x", ""},
      {"token=%zz&token=ok", "ok"},
  };
  for (const auto& c : cases) {
    Request request;
    request.rawQuery = c.query;
    EXPECT_EQ(request.queryValue("token"), c.expected) << c.query;
  }
}

struct RouteCase {
  const char* method;
  const char* path;
  int status;
  const char* body;
  const char* cacheControl = "";  // what the reply's Cache-Control must be
};

// Dispatches each case; a 405 never names the methods it would take.
void expectReplies(const Router& router, const std::vector<RouteCase>& cases) {
  for (const auto& c : cases) {
    Request request;
    request.method = c.method;
    request.path = c.path;
    Response reply = router.dispatch(request);
    EXPECT_EQ(reply.status, c.status) << c.method << " " << c.path;
    EXPECT_EQ(reply.body, c.body) << c.method << " " << c.path;
    EXPECT_EQ(reply.headers.get("Cache-Control"), c.cacheControl) << c.method << " " << c.path;
    if (c.status == 405) {
      EXPECT_FALSE(reply.headers.has("Allow"));
    }
  }
}

TEST(Router, ExactPathsMethodsAndTheFallback) {
  Router router;
  router.add({"/api/state", {"GET", "POST"}, answering("state")});
  router.add({"/api/attachment/open", {}, answering("open")});
  router.add({"/", {}, answering("static")});
  expectReplies(router, {
                            {"GET", "/api/state", 200, "state"},
                            {"POST", "/api/state", 200, "state"},
                            {"PUT", "/api/state", 405, ""},
                            {"get", "/api/state", 405, ""},
                            {"HEAD", "/api/state", 405, ""},
                            {"GET", "/api/state/", 200, "static"},
                            {"GET", "/api/state/x", 200, "static"},
                            {"BREW", "/api/attachment/open", 200, "open"},
                            {"DELETE", "/anything", 200, "static"},
                        });
}

TEST(Router, EachMethodItsOwnHandlerAndTheRouteHeadersOnEveryReply) {
  Router router;
  router.setHeader("/api/state", "Cache-Control", "no-store");
  router.add({"/api/state", {"GET"}, answering("load")});
  router.add({"/api/state", {"POST"}, answering("save")});
  router.add({"/api/meta", {"GET"}, answering("meta")});
  expectReplies(router, {
                            {"GET", "/api/state", 200, "load", "no-store"},
                            {"POST", "/api/state", 200, "save", "no-store"},
                            {"PUT", "/api/state", 405, "", "no-store"},
                            {"HEAD", "/api/state", 405, "", "no-store"},
                            {"POST", "/api/meta", 405, ""},
                            {"GET", "/api/meta", 200, "meta"},
                        });
}
