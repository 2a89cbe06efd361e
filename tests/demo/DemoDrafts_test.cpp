// quillmar-demo-drafts as `scripts/run --demo` runs it before the client: the seed's draft lands
// in the demo user's database under QUILLMAR_HOME through the client's own draft code, a draft
// the user already has stays, and without QUILLMAR_HOME nothing is written anywhere.
#include "data/LocalDb.h"

#include "DemoHome.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

using namespace quillmar;

namespace {

constexpr qint64 kDemoUser = 100; // "me" of the built-in seed
constexpr qint64 kDraftChat = 4;

// Runs the helper in `environment`; its exit code, -1 when it did not finish.
int runDrafts(const QProcessEnvironment &environment, QString *err = nullptr)
{
    QProcess helper;
    helper.setProcessEnvironment(environment);
    helper.start(QStringLiteral(QUILLMAR_DEMO_DRAFTS), QStringList{});
    if (!helper.waitForFinished(20000))
        return -1;
    if (err)
        *err = QString::fromUtf8(helper.readAllStandardError());
    return helper.exitStatus() == QProcess::NormalExit ? helper.exitCode() : -1;
}

} // namespace

TEST(DemoDrafts, TheSeedsDraftIsWrittenOnceAndAUsersOwnDraftStays)
{
    test::TemporaryHome home;
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    ASSERT_EQ(runDrafts(environment), 0);
    EXPECT_EQ(LocalDb::open(kDemoUser)->loadDrafts().value(kDraftChat),
              "Lisbon sounds perfect, let me check the dates and");

    LocalDb::open(kDemoUser)->saveDraft(kDraftChat, "my own words");
    ASSERT_EQ(runDrafts(environment), 0);
    EXPECT_EQ(LocalDb::open(kDemoUser)->loadDrafts().value(kDraftChat), "my own words");

    QProcessEnvironment homeless = environment;
    homeless.remove(QStringLiteral("QUILLMAR_HOME"));
    QString err;
    EXPECT_EQ(runDrafts(homeless, &err), 2);
    EXPECT_TRUE(err.contains("QUILLMAR_HOME is not set")) << err.toStdString();
}
