// The font files of a family, from the system's font configuration: the icon font comes as
// TrueType beside its web packagings, and the plain file is the one picked.
#include "platform/FontFiles.h"

#include <QFileInfo>

#include <gtest/gtest.h>

using namespace quillmar;

TEST(FontFiles, TheFamilysPlainFileIsPickedAmongItsPackagings)
{
    const QStringList icons = fontFilesOf(QStringLiteral("Material Icons"));
    ASSERT_FALSE(icons.isEmpty()) << "the icon font is installed with the build's dependencies";
    for (const QString &file : icons)
        EXPECT_TRUE(QFileInfo::exists(file)) << file.toStdString();
    const QString plain = plainFontFileOf(QStringLiteral("Material Icons"));
    EXPECT_TRUE(plain.endsWith(QLatin1String(".ttf")) || plain.endsWith(QLatin1String(".otf"))) << plain.toStdString();
    EXPECT_TRUE(icons.contains(plain));

    EXPECT_TRUE(fontFilesOf(QStringLiteral("No Such Family 7f3a")).isEmpty());
    EXPECT_TRUE(plainFontFileOf(QStringLiteral("No Such Family 7f3a")).isEmpty());
}
