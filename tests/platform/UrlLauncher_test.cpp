// The desktop's URL launcher against a stand-in for the system's opener put first on PATH: what it
// answers for an opener that finds no program, one that opens at once, one that stays (as while
// the browser it started runs) and one that cannot start, and what reaches the opener.
#include "platform/UrlLauncher.h"

#include "support/RunTask.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

using namespace quillmar;
using namespace std::chrono_literals;

namespace {

class DesktopLauncher : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(bin.isValid());
        savedPath = qgetenv("PATH");
        qputenv("PATH", (bin.path() + ':').toUtf8() + savedPath);
        savedWait = launchWait;
        launchWait = 300ms;
    }
    void TearDown() override
    {
        qputenv("PATH", savedPath);
        launchWait = savedWait;
    }

    // An opener that writes its arguments, one a line, beside itself and then runs `body`.
    void opener(const QByteArray &body, const QByteArray &interpreter = "/bin/sh")
    {
        // A fresh file each time: an opener still running keeps reading the one it started from.
        QFile::remove(bin.filePath("xdg-open"));
        QFile script(bin.filePath("xdg-open"));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
        script.write("#!" + interpreter + "\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '"
                     + QFile::encodeName(bin.filePath("got")) + "'\n" + body + "\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile::remove(bin.filePath("got"));
    }
    QStringList got() const
    {
        QFile file(bin.filePath("got"));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

    QTemporaryDir bin;
    QByteArray savedPath;
    std::chrono::milliseconds savedWait{};
};

TEST_F(DesktopLauncher, AnswersByWhatTheSystemsOpenerDid)
{
    const QUrl url("https://example.com/a b?q=1;touch x&r='$(id)'");
    const struct {
        const char *name;
        QByteArray body;
        QByteArray interpreter;
        bool opened;
    } cases[] = {
        {"no program for the address", "exit 3", "/bin/sh", false},
        {"the program failed", "exit 4", "/bin/sh", false},
        {"opened at once", "exit 0", "/bin/sh", true},
        {"stays while the browser runs", "sleep 5", "/bin/sh", true},
        {"cannot start", "exit 0", "/nowhere/sh", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        opener(c.body, c.interpreter);
        QElapsedTimer clock;
        clock.start();
        EXPECT_EQ(test::run(urlLauncher().open(url), 5s), c.opened);
        EXPECT_LT(clock.elapsed(), 3000) << "a staying opener counts as opened after the wait";
        // One argument, through no shell: the address arrives as it is, encoded.
        if (c.interpreter == "/bin/sh") {
            EXPECT_EQ(got().join(" | ").toStdString(), url.toString(QUrl::FullyEncoded).toStdString());
        }
    }
}

TEST_F(DesktopLauncher, RefusesAnAddressWithoutASchemeWithoutAskingTheOpener)
{
    opener("exit 0");
    for (const QString &address : {QStringLiteral("-n"), QStringLiteral("example.com"), QString()}) {
        SCOPED_TRACE(address.toStdString());
        EXPECT_FALSE(test::run(urlLauncher().open(QUrl(address)), 5s));
    }
    EXPECT_FALSE(QFile::exists(bin.filePath("got")));
}

} // namespace
