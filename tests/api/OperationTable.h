#pragma once
// A table runner for groups of service operations: each case calls one operation of a real
// ApiClient against the fake service, checks what the operation returned, and then the request
// that arrived (method, path with its query, JSON body, whether it was signed in).

#include "api/ApiClient.h"
#include "api/ClientInfo.h"

#include "support/FakeService.h"
#include "support/RunTask.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

namespace quillmar::test {

// Readable forms for failure messages (gtest would print Qt values byte by byte).
inline std::string text(const QString &value)
{
    return value.toStdString();
}
inline std::string text(const QJsonValue &value)
{
    return QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact).toStdString();
}

struct OperationCase {
    const char *name;
    // Calls the operation and checks its result.
    std::function<QCoro::Task<>(ApiClient &)> call;
    QByteArray method;
    QString path;                   // as it must arrive, query included
    std::optional<QJsonValue> body; // the JSON body that must arrive; none: no body at all
    FakeReply reply;                // the service's answer
    bool signedIn = true;
};

class OperationTable : public ::testing::Test {
protected:
    void SetUp() override
    {
        qputenv("QUILLMAR_API_BASE", service.baseUrl().toUtf8());
        ClientInfo::reset();
    }

    void runCase(const OperationCase &c)
    {
        SCOPED_TRACE(c.name);
        service.clearRequests();
        const qsizetype query = c.path.indexOf(QLatin1Char('?'));
        service.once(c.method, query < 0 ? c.path : c.path.left(query), c.reply);
        ASSERT_NO_THROW(run(c.call(api)));
        ASSERT_EQ(service.requests().size(), 1);
        const FakeRequest &request = service.requests().first();
        EXPECT_EQ(request.method, c.method);
        EXPECT_EQ(text(request.path), text(c.path));
        if (c.body)
            EXPECT_EQ(text(request.json()), text(*c.body));
        else
            EXPECT_TRUE(request.body.isEmpty()) << request.body.toStdString();
        EXPECT_EQ(request.header("Authorization"),
                  c.signedIn ? std::optional<QByteArray>("Bearer tok") : std::nullopt);
    }

    void runTable(const QList<OperationCase> &cases)
    {
        for (const OperationCase &c : cases)
            runCase(c);
    }

    // Runs a call that must fail with the service's refusal and returns the exception.
    template<typename T>
    ApiException refusal(QCoro::Task<T> task)
    {
        try {
            run(std::move(task));
        } catch (const ApiException &error) {
            return error;
        }
        ADD_FAILURE() << "the call did not fail with an ApiException";
        return ApiException(-1, QString());
    }

    FakeService service;
    ApiClient api{false, nullptr, [](bool) -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("tok"); }};
};

inline FakeReply answer(const QJsonValue &value)
{
    return FakeReply::json(value);
}

inline FakeReply noContent()
{
    return FakeReply{.status = 204};
}

inline QJsonObject userJson(qint64 id, const QString &name = {})
{
    return {{"id", id}, {"name", name}};
}

} // namespace quillmar::test
