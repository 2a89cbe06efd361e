#pragma once
// A photo editor's state and stage in a shown window: the photo a fresh outbox copy of a small
// picture, the stage 400 × 300 logical pixels.

#include "media/MediaTools.h"
#include "screens/media/EditorStage.h"
#include "screens/media/EditorState.h"

#include "editor/EditorFixtures.h"
#include "ui/Navigator.h"

#include <QDir>
#include <QTest>

#include <memory>

namespace quillmar::test {

inline LocalAttachment outboxPhoto(int width = 40, int height = 30)
{
    LocalAttachment photo;
    photo.path = outboxPath(QStringLiteral(".jpg"));
    writeFile(photo.path, jpegOf(quadrants(width, height)));
    photo.kind = QStringLiteral("photo");
    photo.name = QStringLiteral("photo.jpg");
    photo.mime = QStringLiteral("image/jpeg");
    return photo;
}

// The names of the files in the outbox.
inline QStringList outboxFiles()
{
    return QDir(outboxDir()).entryList(QDir::Files, QDir::Name);
}

inline QString nameOf(const QString &path)
{
    return QFileInfo(path).fileName();
}

struct StageHost {
    explicit StageHost(LocalAttachment attachment, bool story = false, QSize size = QSize(400, 300))
    {
        state = std::make_unique<EditorState>(std::move(attachment), story);
        window.resize(size + QSize(40, 40));
        stage = new EditorStage(*state, nullptr, nullptr, &window);
        stage->setGeometry(QRect(QPoint(20, 20), size));
        window.show();
        exposed = QTest::qWaitForWindowExposed(&window);
    }
    ~StageHost()
    {
        delete stage;
    }
    QPoint at(QPointF fraction) const
    {
        return QPointF(fraction.x() * stage->width(), fraction.y() * stage->height()).toPoint();
    }

    std::unique_ptr<EditorState> state;
    QWidget window;
    EditorStage *stage = nullptr;
    bool exposed = false;
};

// A 420 × 760 window holding a navigator with a blank first page, shown.
struct NavigatorWindow {
    NavigatorWindow()
    {
        window.resize(420, 760);
        navigator = new ui::Navigator(&window);
        navigator->resize(window.size());
        navigator->push(new QWidget);
        window.show();
        exposed = QTest::qWaitForWindowExposed(&window);
    }
    QWidget window;
    ui::Navigator *navigator = nullptr;
    bool exposed = false;
};

} // namespace quillmar::test
