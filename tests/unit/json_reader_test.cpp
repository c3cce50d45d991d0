// The scene files' JSON reader must read exactly what the general parser reads, and refuse what it refuses;
// unlike it, a key written twice in one object is refused rather than "the last one wins".
#include <gtest/gtest.h>

#include "platform/core/json_reader.h"

namespace stopline {
namespace {

class JsonReaderAgrees : public ::testing::TestWithParam<const char*> {};

// Each text goes through both readers. Acceptance must match first, and the values are compared
// only when both accept, since a refused text leaves nothing to compare.
TEST_P(JsonReaderAgrees, SameDocumentOrBothRefuse) {
    std::string text = GetParam();
    nlohmann::json ours;
    std::string error;
    bool ok = readJson(text, ours, error);
    // The false turns exceptions off, so bad text comes back as a discarded value that the
    // assertion below can test.
    nlohmann::json theirs = nlohmann::json::parse(text, nullptr, false);
    ASSERT_EQ(ok, !theirs.is_discarded()) << text << " : " << error;
    if (ok) {
        EXPECT_EQ(ours, theirs) << text;
        // Equality in nlohmann treats 1 and 1.0 as the same, while dump writes 1e3 as 1000.0 and
        // the integer as 1000.
        EXPECT_EQ(ours.dump(), theirs.dump()) << "kinds of numbers agree too: " << text;
    } else {
        EXPECT_NE(error.find("line "), std::string::npos) << error;
    }
}

// The long numbers sit on the limits: the largest unsigned and the smallest signed 64-bit integer,
// then one that only fits a double. 1e400 is well formed but overflows a double, so it belongs
// with the bad texts.
INSTANTIATE_TEST_SUITE_P(
    Cases, JsonReaderAgrees,
    ::testing::Values(
        // good
        R"({"a": [1, -2, 3.5, -0.0, 1e3, 2E-2, 0], "b": {"c": null, "d": true, "e": false}})",
        R"("plain")", "  42  ", R"([])", R"({})", R"([[[]]])",
        R"({"esc": "q\" b\\ s\/ \b\f\n\r\t \u00e9 \u20ac \ud83d\ude97"})", "\"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x9a\x97\"",
        "18446744073709551615", "-9223372036854775808", "123456789012345678901234567890",
        // bad
        R"({"a": 1,})", R"([1, 2,])", R"({"a" 1})", R"({a: 1})", "01", "1.", ".5", "-", "1e", "+1", "tru", "nul",
        "\"unterminated", "\"tab\tinside\"", R"("\x")", R"("\u12")", R"("\ud83d")", R"("\ude97")", "\"\xff\"",
        "\"\xc3\"", "\"\xed\xa0\x80\"", "\"\xc0\xaf\"", "[1] 2", "", "   ", "1e400"));

TEST(JsonReader, DeepNestingIsRefusedNotACrash) {
    // The brackets are never closed, so the text would be refused in any case. Looking for
    // "nested" shows that the depth was the reason.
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
    // Both counts start at 1. The third line is two spaces, the 2, a comma, then the unexpected
    // second comma at column 5.
    EXPECT_NE(error.find("line 3, column 5"), std::string::npos) << error;
}

TEST(JsonReader, AKeyWrittenTwiceIsRefusedWithItsLine) {
    nlohmann::json out;
    std::string error;
    EXPECT_FALSE(readJson("{\"a\": {\"speed\": 1,\n \"speed\": 2}}", out, error));
    EXPECT_NE(error.find("line 2, column 2"), std::string::npos) << error;
    EXPECT_NE(error.find("\"speed\" appears twice"), std::string::npos) << error;
    // The same key in two objects is no repeat.
    EXPECT_TRUE(readJson(R"([{"speed": 1}, {"speed": 2}])", out, error)) << error;
}

TEST(JsonReader, LineOfAValueFollowsMembersAndIndices) {
    const std::string text = "{\"objects\": [\n  {\"name\": \"A\"},\n  {\"name\": \"B\",\n   \"speed\": 3}\n]}";
    nlohmann::json root;
    std::string error;
    ASSERT_TRUE(readJson(text, root, error)) << error;
    EXPECT_EQ(jsonLineOf(text, root, &root["objects"][1]["speed"]), 4);
    EXPECT_EQ(jsonLineOf(text, root, &root["objects"][1]), 3);
    EXPECT_EQ(jsonLineOf(text, root, &root["objects"][0]["name"]), 2);
    nlohmann::json elsewhere = 3;
    // The value is looked up by address, not by content: this 3 equals the speed in the document
    // but is no part of root, so the line is 0.
    EXPECT_EQ(jsonLineOf(text, root, &elsewhere), 0);
    // A part of the text, found through its prefix.
    nlohmann::json part = root["objects"][1];
    // part is a copy with its own addresses, so the prefix supplies the steps from the top of the
    // text down to it.
    EXPECT_EQ(jsonLineOf(text, part, &part["speed"], {"objects", "[1]"}), 4);
}

}  // namespace
}  // namespace stopline
