#pragma once
// How to bring a chat over from WhatsApp: export it there, then share it to this app (on the
// desktop: open it with Quillmar or drop it on its window).

#include <QWidget>

namespace quillmar {

class ImportGuideScreen : public QWidget {
    Q_OBJECT
public:
    explicit ImportGuideScreen(QWidget *parent = nullptr);
    // The four steps as (title, line), for this build.
    static QList<std::pair<QString, QString>> steps();

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace quillmar
