#pragma once
// Pages many screens build on: the "Couldn't load this" panel and the placeholder page that names
// a screen whose subsystem comes later (the account set-up stages, the phone's screens, and the
// seam pages inside the app). All text is plain text.

#include "theme/Theme.h"

#include <QString>
#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace quillmar {

class SessionController;
namespace ui {
class Text;
}

namespace widgets {

// The centred column these pages and the root screens are built from: margins of 24, a stretch
// above the items (the page adds the stretch below).
QVBoxLayout *centredColumn(QWidget *page);
void addCentred(QVBoxLayout *column, QWidget *item);

enum class Say { title, body, name };

// One centred text of these pages, wrapped to at most 420 wide; a name is a bold medium title.
ui::Text *words(QString text, Say say, bool muted = false);

} // namespace widgets

class LoadFailed : public QWidget {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("Couldn't load this");
    // Without `retry` no button is shown.
    explicit LoadFailed(QString message, std::function<void()> retry = {}, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *m_badge;
};

// A page that names the screen that will stand here, with "Sign out" when given a session.
class PlaceholderPage : public QWidget {
    Q_OBJECT
public:
    PlaceholderPage(QString title, QString detail, SessionController *signOutFrom, QWidget *parent = nullptr);
    QString title() const { return m_title; }

private:
    QString m_title;
};

} // namespace quillmar
