// The strict JSON reader and parser.
#include "util/Json.h"

#include <gtest/gtest.h>

using namespace quillmar;

TEST(JsonParse, AcceptsEveryTopLevelValueAndRejectsMalformedText)
{
    EXPECT_EQ(json::parse("42")->toInteger(), 42);
    EXPECT_EQ(json::parse("\"a\"")->toString(), "a");
    EXPECT_TRUE(json::parse("null")->isNull());
    EXPECT_TRUE(json::parse("{\"a\":[1]}")->isObject());
    for (const QByteArray &bad : {QByteArray("1,2"), QByteArray("1] [2"), QByteArray("{"), QByteArray("  "),
                                   QByteArray("\"\xff\""), QByteArray("\"\xc0\xaf\"")}) {
        SCOPED_TRACE(bad.toStdString());
        EXPECT_FALSE(json::parse(bad).has_value());
    }
}

TEST(JsonParse, SerializeRoundTripsScalarsAndContainers)
{
    for (const QJsonValue &value : {QJsonValue(7), QJsonValue("é\"x"), QJsonValue(true), QJsonValue(QJsonArray{1, "b"}),
                                    QJsonValue(QJsonObject{{"k", QJsonValue::Null}})}) {
        EXPECT_EQ(json::parse(json::serialize(value)), value);
    }
}

TEST(JsonRead, IntegersAreExactAndFractionsAreNot)
{
    const QJsonObject object = json::parse(R"({"big": 9223372036854775807, "frac": 1.5, "text": "1"})")->toObject();
    EXPECT_EQ(json::requireInt(object, "big"), 9223372036854775807LL);
    EXPECT_THROW(json::requireInt(object, "frac"), json::TypeError);
    EXPECT_THROW(json::requireInt(object, "text"), json::TypeError);
    EXPECT_THROW(json::requireInt(object, "missing"), json::TypeError);
    EXPECT_EQ(json::optInt(object, "missing"), std::nullopt);
}
