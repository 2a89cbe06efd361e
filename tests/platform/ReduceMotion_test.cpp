// The desktop's animation switch as GTK's settings file writes it: off reduces motion; on, an
// unreadable value, no such key or no file at all leave motion on.
#include "platform/ReduceMotion.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quillmar;

TEST(ReduceMotion, TheGtkAnimationSwitch)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case {
        const char *file;
        bool reduced;
    };
    const Case cases[] = {
        {"[Settings]\ngtk-enable-animations=false\n", true},
        {"[Settings]\ngtk-enable-animations=0\n", true},
        {"[Settings]\ngtk-enable-animations=true\n", false},
        {"[Settings]\ngtk-theme-name=Adwaita\n", false},
        {"[Other]\ngtk-enable-animations=false\n", false},
    };
    for (const Case &c : cases) {
        const QString path = dir.filePath("settings.ini");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.file);
        file.close();
        EXPECT_EQ(gtkMotionSetting(path)->reduced(), c.reduced) << c.file;
    }
    EXPECT_FALSE(gtkMotionSetting(dir.filePath("missing.ini"))->reduced());
}
