#pragma once
// A bot's answers to an inline query typed in the composer ("@bot text").

#include <QJsonObject>
#include <QList>
#include <QString>

namespace quillmar {

struct InlineResult {
    QString id; // in its text form whatever its JSON type: a number becomes its decimal text
    QString type = QStringLiteral("article");
    QString title;
    QString description;
    QString thumbUrl; // preview picture; empty when none

    // Throws json::TypeError on a key other than "id" of the wrong type.
    static InlineResult fromJson(const QJsonObject &json);

    bool operator==(const InlineResult &) const = default;
};

struct InlineQueryAnswer {
    QString queryId;     // names the query when one of its results is sent; empty when absent
    QString placeholder; // empty when absent
    QList<InlineResult> results;

    // Each key may be absent; a present one of the wrong type throws json::TypeError.
    static InlineQueryAnswer fromJson(const QJsonObject &json);

    bool operator==(const InlineQueryAnswer &) const = default;
};

} // namespace quillmar
