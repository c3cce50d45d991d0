// The scene files' JSON reader must read exactly what the general parser reads, and refuse what it refuses.
#include <gtest/gtest.h>

#include "platform/core/json_reader.h"

namespace stopline {
namespace {

class JsonReaderAgrees : public ::testing::TestWithParam<const char*> {};

TEST_P(JsonReaderAgrees, SameDocumentOrBothRefuse) {
    std::string text = GetParam();
    nlohmann::json ours;
    std::string error;
    bool ok = readJson(text, ours, error);
    nlohmann::json theirs = nlohmann::json::parse(text, nullptr, false);
    ASSERT_EQ(ok, !theirs.is_discarded()) << text << " : " << error;
    if (ok) {
        EXPECT_EQ(ours, theirs) << text;
        EXPECT_EQ(ours.dump(), theirs.dump()) << "kinds of numbers agree too: " << text;
    } else {
        EXPECT_NE(error.find("line "), std::string::npos) << error;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JsonReaderAgrees,
    ::testing::Values(
        // good
        R"({"a": [1, -2, 3.5, -0.0, 1e3, 2E-2, 0], "b": {"c": null, "d": true, "e": false}})",
        R"("plain")", "  42  ", R"([])", R"({})", R"([[[]]])",
        R"({"esc": "q\" b\\ s\/ \b\f\n\r\t \u00e9 \u20ac \ud83d\ude97"})", "\"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x9a\x97\"",
        R"({"dup": 1, "dup": 2})", "18446744073709551615", "-9223372036854775808", "123456789012345678901234567890",
        // bad
        R"({"a": 1,})", R"([1, 2,])", R"({"a" 1})", R"({a: 1})", "01", "1.", ".5", "-", "1e", "+1", "tru", "nul",
        "\"unterminated", "\"tab\tinside\"", R"("\x")", R"("\u12")", R"("\ud83d")", R"("\ude97")", "\"\xff\"",
        "\"\xc3\"", "\"\xed\xa0\x80\"", "\"\xc0\xaf\"", "[1] 2", "", "   ", "1e400"));

TEST(JsonReader, DeepNestingIsRefusedNotACrash) {
    std::string deep(100000, '[');
    nlohmann::json out;
    std::string error;
    EXPECT_FALSE(readJson(deep, out, error));
    EXPECT_NE(error.find("nested"), std::string::npos) << error;
}

TEST(JsonReader, ErrorNamesLineAndColumn) {
    nlohmann::json out;
    std::string error;
    EXPECT_FALSE(readJson("{\n  \"a\": [1,\n  2,,]\n}", out, error));
    EXPECT_NE(error.find("line 3, column 5"), std::string::npos) << error;
}

}  // namespace
}  // namespace stopline
