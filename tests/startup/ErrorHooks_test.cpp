// The framework error hook: an exception from an event handler is reported with the event as
// its place, the receiver's details follow on a "QUILLMAR WHERE " line, and the report reaches
// the sink.
#include "root/ErrorHooks.h"
#include "util/ErrorReport.h"

#include <QEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace quillmar;

namespace {
QStringList g_lines;
void capture(QtMsgType, const QMessageLogContext &, const QString &message)
{
    g_lines.append(message);
}
} // namespace

TEST(ErrorHooks, AFrameworkErrorNamesItsEventAndReceiver)
{
    resetErrorReportsForTesting();
    g_lines.clear();
    QList<QJsonObject> sent;
    setErrorReportSink([&](QJsonObject event) { sent.append(event); });
    const QtMessageHandler previous = qInstallMessageHandler(capture);

    QWidget parent;
    parent.setObjectName("chat list");
    QWidget child(&parent);
    QEvent paint(QEvent::Paint);
    reportFrameworkError(std::make_exception_ptr(std::runtime_error("bad row")), &child, &paint);
    // Without an event there is no place.
    reportFrameworkError(std::make_exception_ptr(std::runtime_error("no place")), nullptr, nullptr);

    qInstallMessageHandler(previous);
    setErrorReportSink(nullptr);
    ASSERT_EQ(g_lines.size(), 3);
    EXPECT_TRUE(g_lines[0].startsWith("QUILLMAR ERROR [while handling Paint] bad row")) << g_lines[0].toStdString();
    EXPECT_EQ(g_lines[1], "QUILLMAR WHERE QWidget | QWidget \"chat list\"");
    EXPECT_TRUE(g_lines[2].startsWith("QUILLMAR ERROR [null] no place"));
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[0].value("where").toString(), "while handling Paint");
    EXPECT_TRUE(sent[1].value("where").isNull());
    EXPECT_EQ(errorReportCount(), 2);
}
