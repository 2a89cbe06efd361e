#pragma once
// Copying a username, and the row that shows one on a profile: tap to copy, with a share menu.

#include "ui/Control.h"

#include <QString>

#include <functional>

namespace quillmar::ui {
class IconButton;
class Text;
} // namespace quillmar::ui

namespace quillmar::widgets {

class FitText;

// Puts "@" + username on the clipboard, gives the selection click and shows "Username copied"
// for 2 s in the notice host of `context`, in place of whatever notice it showed.
void copyUsername(QWidget *context, const QString &username);

struct UsernameRowOptions {
    QString username; // without "@"
    QString label;    // what the row is ("Username")
    std::function<void()> onCopyLink;
    std::function<void()> onShare;
};

class UsernameRow : public ui::Control {
    Q_OBJECT
public:
    explicit UsernameRow(UsernameRowOptions options, QWidget *parent = nullptr);

    FitText *nameText() const { return m_name; }
    ui::Text *labelText() const { return m_label; }
    ui::IconButton *shareButton() const { return m_share; }
    // What the menu's entry with `value` ("copy", "link", "share") does.
    void choose(const QString &value);

protected:
    void paintEvent(QPaintEvent *event) override;
    void activate() override;

private:
    void openMenu();

    UsernameRowOptions m_options;
    FitText *m_name;
    ui::Text *m_label;
    ui::IconButton *m_share;
};

} // namespace quillmar::widgets
