#pragma once
// A shown window for the viewer's flows: a notice messenger around a navigator whose first page
// is the place the flows start from; a media cache whose download is a file of the test's
// choosing; and saving a picture of the window for a person to look at, light and dark.

#include "media/MediaCache.h"
#include "ui/Menu.h"
#include "theme/Theme.h"
#include "ui/Navigator.h"
#include "widgets/TopNotice.h"

#include "support/RunTask.h"

#include <QDir>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace quillmar::test {

class FileCache : public MediaCache {
public:
    using MediaCache::MediaCache;
    QCoro::Task<std::optional<QString>> get(MediaInfo media, bool, bool) override
    {
        asked.append(media.id);
        co_return file;
    }
    std::optional<QString> file; // none: the download failed
    QStringList asked;
};

// What a context menu offers: its entries' ids, its groups joined by "|".
inline QString contextKeys(const ui::ContextGroups &groups)
{
    QStringList out;
    for (const QList<ui::ContextItem> &group : groups) {
        if (group.isEmpty())
            continue;
        if (!out.isEmpty())
            out << "|";
        for (const ui::ContextItem &item : group)
            out << item.id;
    }
    return out.join(' ');
}

struct ViewerWindow {
    ViewerWindow()
    {
        window.resize(420, 760);
        navigator = new ui::Navigator;
        messenger = new widgets::TopNoticeMessenger(navigator, &window);
        messenger->resize(window.size());
        place = new QWidget;
        navigator->push(place);
        window.show();
        exposed = QTest::qWaitForWindowExposed(&window);
    }
    QString notice() const { return messenger->currentText(); }
    // The page of type T once it is in and the navigator has settled.
    template<typename T>
    T *waitFor(const char *name = nullptr)
    {
        T *page = nullptr;
        waitUntil([&] {
            page = name ? window.findChild<T *>(QLatin1String(name)) : window.findChild<T *>();
            return page && !navigator->isTransitioning();
        }, std::chrono::seconds(3));
        return page;
    }
    void shot(const QString &name)
    {
#ifdef QUILLMAR_VIEWER_SHOTS_DIR
        waitUntil([] { return false; }, std::chrono::milliseconds(450)); // the motion settles
        const QString folder = QStringLiteral(QUILLMAR_VIEWER_SHOTS_DIR);
        QDir().mkpath(folder);
        const QString brightness = theme::CurrentTheme::instance().theme().isDark() ? "-dark" : "-light";
        EXPECT_TRUE(window.grab().toImage().save(folder + "/" + name + brightness + ".png"));
#else
        (void)name;
#endif
    }

    QWidget window;
    ui::Navigator *navigator = nullptr;
    widgets::TopNoticeMessenger *messenger = nullptr;
    QWidget *place = nullptr;
    bool exposed = false;
};

} // namespace quillmar::test
