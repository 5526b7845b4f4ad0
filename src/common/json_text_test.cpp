#include "common/json_text.h"

#include <gtest/gtest.h>

namespace kadrel {
namespace {

TEST(JsonText, PrettyForm) {
  nlohmann::json value = {{"zeta", nlohmann::json::array()},
                          {"alpha", {{"b", 2}, {"a", 0.5}}},
                          {"list", {1, 2.0, "t\u00E9xt/\"q\"\n"}},
                          {"empty", nlohmann::json::object()},
                          {"none", nullptr}};
  EXPECT_EQ(json_pretty(value),
            "{\n"
            "  \"alpha\": {\n"
            "    \"a\": 0.5,\n"
            "    \"b\": 2\n"
            "  },\n"
            "  \"empty\": {},\n"
            "  \"list\": [\n"
            "    1,\n"
            "    2.0,\n"
            "    \"t\u00E9xt/\\\"q\\\"\\n\"\n"
            "  ],\n"
            "  \"none\": null,\n"
            "  \"zeta\": []\n"
            "}");
  EXPECT_EQ(json_pretty(nlohmann::json::array()), "[]");
}

TEST(JsonText, CompactFormAndByteOrderOfNames) {
  nlohmann::json value = {{"b", 0.0}, {"B", 1e-5}, {"a", {{"\u00E9", true}, {"z", 3}}}};
  EXPECT_EQ(json_compact(value), "{\"B\":0.00001,\"a\":{\"z\":3,\"\u00E9\":true},\"b\":0.0}");
}

TEST(JsonText, ParseAllowsTrailingWhiteSpaceOnly) {
  auto good = json_parse("{\"streams\": []}\n  ");
  ASSERT_TRUE(good);
  EXPECT_TRUE((*good)["streams"].is_array());
  EXPECT_FALSE(json_parse("{} x"));
  EXPECT_FALSE(json_parse(""));
  EXPECT_NE(json_parse("{").error(), "");
}

}  // namespace
}  // namespace kadrel
