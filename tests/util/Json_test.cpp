// The strict JSON reader and parser.
#include "util/Json.h"

#include <QStringDecoder>

#include <gtest/gtest.h>

using namespace quillmar;

TEST(JsonParse, AcceptsEveryTopLevelValueAndRejectsMalformedText)
{
    EXPECT_EQ(json::parse("42")->toInteger(), 42);
    EXPECT_EQ(json::parse("\"a\"")->toString(), "a");
    EXPECT_TRUE(json::parse("null")->isNull());
    EXPECT_TRUE(json::parse("{\"a\":[1]}")->isObject());
    // The first two inputs matter to a parser that reads a scalar by putting brackets around it:
    // "1,2" would then become the valid list [1,2]. The last two are strings with bytes that are
    // not UTF-8: 0xff occurs in no sequence, and c0 af is an overlong form of "/".
    for (const QByteArray &bad : {QByteArray("1,2"), QByteArray("1] [2"), QByteArray("{"), QByteArray("  "),
                                   QByteArray("\"\xff\""), QByteArray("\"\xc0\xaf\"")}) {
        SCOPED_TRACE(bad.toStdString());
        EXPECT_FALSE(json::parse(bad).has_value());
    }
}

TEST(JsonParse, Utf8CheckAgreesWithTheStrictDecoder)
{
    // Every form around the edges of well-formed UTF-8, also past the eight-byte ASCII runs.
    const QByteArray cases[] = {
        "", "plain ascii, longer than eight bytes", "\xc3\xa9", "\xc2\x80", "\xc1\xbf", "\xc0\x80",
        "\xe0\xa0\x80", "\xe0\x9f\xbf", "\xed\x9f\xbf", "\xed\xa0\x80", "\xef\xbf\xbf", "\xf0\x90\x80\x80",
        "\xf0\x8f\xbf\xbf", "\xf4\x8f\xbf\xbf", "\xf4\x90\x80\x80", "\xf5\x80\x80\x80", "\x80", "\xbf",
        "\xe2\x82", "abcdefgh\xe2\x82\xac", "abcdefg\xe2\x82\xac", "abcdefghi\xff", "\xf0\x9f\x98", "a\0b",
        "\xf0\x9f\x98\x80\xf0\x9f\x98\x80 12345678",
    };
    // The ASCII prefixes move a three-byte character around the first eight-byte run: after
    // "abcdefg" it starts at index 7 and crosses the boundary, after "abcdefgh" it starts exactly
    // on it.
    for (const QByteArray &bytes : cases) {
        SCOPED_TRACE(bytes.toHex().toStdString());
        // A decoder remembers that it met an error, so each case needs a new one. Stateless makes
        // a sequence cut off at the end an error instead of a beginning kept for the next call.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        // decode() returns a lazy object; converting it to QString is what runs the decoder. With
        // auto here, hasError() would be asked before any byte was read.
        const QString text = decoder.decode(bytes);
        EXPECT_EQ(json::isValidUtf8(bytes), !decoder.hasError());
    }
    // Objects and lists with white space around them, and garbage after them.
    EXPECT_TRUE(json::parse(" \n{\"a\": 1}\t")->isObject());
    EXPECT_TRUE(json::parse("[1, {}]")->isArray());
    EXPECT_FALSE(json::parse("{} {}").has_value());
    EXPECT_FALSE(json::parse("[1] x").has_value());
}

TEST(JsonParse, SerializeRoundTripsScalarsAndContainers)
{
    for (const QJsonValue &value : {QJsonValue(7), QJsonValue("é\"x"), QJsonValue(true), QJsonValue(QJsonArray{1, "b"}),
                                    QJsonValue(QJsonObject{{"k", QJsonValue::Null}})}) {
        // An empty result of parse compares unequal to a value, so text that cannot be read back
        // fails here as well.
        EXPECT_EQ(json::parse(json::serialize(value)), value);
    }
}

TEST(JsonParse, AListReadElementByElementIsWholeOrRefused)
{
    struct Case {
        const char *text;
        bool whole;
        QList<QJsonValue> elements; // handed on, the last ones of a refused list included
    };
    // In the refused rows the callback has already received the elements before the fault: "[1] 2"
    // hands on 1 and then returns false. A broken element itself is not handed on, so [{"a":1,}]
    // yields nothing.
    const Case cases[] = {
        {"[]", true, {}},
        {" [ ] \n", true, {}},
        {R"([1, "a,]}", {"b":[1,{"c":"]"}]}, [2] , null])", true,
         {1, "a,]}", QJsonObject{{"b", QJsonArray{1, QJsonObject{{"c", "]"}}}}}, QJsonArray{2}, QJsonValue::Null}},
        {R"(["quote \" and \\", 2])", true, {"quote \" and \\", 2}},
        {R"([1, {"a":)", false, {1}},
        {R"([1, "open)", false, {1}},
        {R"([1,)", false, {1}},
        {R"([1,,2])", false, {1}},
        {R"([1,])", false, {1}},
        {R"([1] 2)", false, {1}},
        {R"([{"a":1,}])", false, {}},
        {R"([nope])", false, {}},
        {R"({"a":1})", false, {}},
        {"", false, {}},
        {"[\"\xff\"]", false, {}},
    };
    for (const Case &c : cases) {
        QList<QJsonValue> seen;
        // The verdict comes only after the callbacks, so a caller that must not act on half a list
        // has to hold the elements back until true is returned.
        const bool whole = json::forEachInArray(QByteArray(c.text), [&](const QJsonValue &v) { seen.append(v); });
        EXPECT_EQ(whole, c.whole) << c.text;
        EXPECT_EQ(seen, c.elements) << c.text;
    }
}

TEST(JsonRead, IntegersAreExactAndFractionsAreNot)
{
    // The big number is 2^63 - 1, the largest qint64. A double has 53 bits of precision and would
    // round it to 2^63, so this passes only if the integer never goes through one.
    const QJsonObject object = json::parse(R"({"big": 9223372036854775807, "frac": 1.5, "text": "1"})")->toObject();
    EXPECT_EQ(json::requireInt(object, "big"), 9223372036854775807LL);
    EXPECT_THROW(json::requireInt(object, "frac"), json::TypeError);
    // Text that looks like a number is not converted.
    EXPECT_THROW(json::requireInt(object, "text"), json::TypeError);
    EXPECT_THROW(json::requireInt(object, "missing"), json::TypeError);
    EXPECT_EQ(json::optInt(object, "missing"), std::nullopt);
}
