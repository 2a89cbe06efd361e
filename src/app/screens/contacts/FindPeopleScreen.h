#pragma once
// "New chat": finds a person by @username or phone number and opens the one-to-one chat with
// them, leads to the invite screen, lists the user's contacts on the service, and offers to find
// those of the address book.

#include "models/PublicUser.h"

#include <QWidget>

#include <functional>
#include <optional>

namespace quillmar {

class Services;

namespace ui {
class IconButton;
class ScrollPage;
class TextField;
} // namespace ui

class FindPeopleScreen : public QWidget {
    Q_OBJECT
public:
    explicit FindPeopleScreen(Services &services, QWidget *parent = nullptr);

    // An optional "+" and then at least 7 characters, each a digit, white space, "-", "(" or ")".
    static bool phoneLike(const QString &text);

    // Opens the contact sheet for a person: the one the chat's menu opens, unless replaced.
    std::function<void(QWidget *context, const PublicUser &person)> contactSheet;

    void search();
    void openChatWith(const PublicUser &person);

    ui::TextField *field() const { return m_field; }
    const std::optional<PublicUser> &found() const { return m_found; }
    const std::optional<QString> &message() const { return m_message; }
    bool searching() const { return m_searching; }
    // For tests: every text now shown, and a button by its key or label.
    QStringList shownTexts() const;
    QWidget *findByKey(const QString &key) const;

Q_SIGNALS:
    void rebuilt();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void rebuild();
    void leave();
    // One row per contact on the service: a tap opens the chat.
    void addContactRows(ui::ScrollPage *page);

    Services &m_services;
    ui::TextField *m_field;
    ui::IconButton *m_searchButton;
    QWidget *m_body = nullptr;
    std::optional<PublicUser> m_found;
    std::optional<QString> m_foundPhone;
    std::optional<QString> m_message;
    bool m_searching = false;
    bool m_opening = false;
};

} // namespace quillmar
