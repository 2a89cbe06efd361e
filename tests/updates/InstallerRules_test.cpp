// The rules of a Windows installer download beside the links the update offer trusts: the file's
// name from the version, and what a download must be before it could count as an installer.
#include "platform/DesktopUpdate.h"

#include <QUrl>

#include <gtest/gtest.h>

using namespace quillmar;

namespace {

TEST(InstallerRules, OnlyAnExeLinkIsTrusted)
{
    qputenv("QUILLMAR_WEB_DOMAIN", "quillmar.example");
    const std::pair<const char *, bool> cases[] = {
        {"https://quillmar.example/Quillmar-Setup.msi", false},
        {"https://quillmar.example/Quillmar-Setup", false},
        {"https://quillmar.example/Quillmar-Setup#.exe", false}, // the fragment is no part of the path
        {"https://quillmar.example/win/exe", false},
        {"https://quillmar.example/Quillmar-Setup-2.1.0.exe", true},
    };
    for (const auto &[link, trusted] : cases)
        EXPECT_EQ(DesktopUpdate::trusted(QUrl(QString::fromLatin1(link))), trusted) << link;
}

TEST(InstallerRules, TheFileNameKeepsOnlyTheVersionsDigitsAndPoints)
{
    const std::pair<const char *, const char *> cases[] = {
        {"v2.1.0 (beta)", "Quillmar-Setup-2.1.0.exe"},
        {"", "Quillmar-Setup.exe"},
        {"beta", "Quillmar-Setup-.exe"},
        {"../../evil\\1.2", "Quillmar-Setup-....1.2.exe"}, // no separator survives
    };
    for (const auto &[version, name] : cases)
        EXPECT_EQ(DesktopUpdate::installerFileName(QString::fromUtf8(version)), QString::fromLatin1(name)) << version;
}

TEST(InstallerRules, ADownloadCountsOnlyWhenLargeEnoughAndAnExecutable)
{
    const struct {
        qint64 size;
        QByteArray first;
        bool acceptable;
    } cases[] = {
        {1'000'000, "MZ", true},
        {999'999, "MZ", false},
        {5'000'000, "PK", false}, // a zip
        {5'000'000, "mz", false},
        {5'000'000, "M", false},
        {5'000'000, "", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DesktopUpdate::acceptableInstaller(c.size, c.first), c.acceptable) << c.size << " " << c.first.constData();
}

} // namespace
