#pragma once
// Creating a channel in one form: a name, an optional description and photo, and whether it is
// public (found in search, reached by its link name) or private (only by invite link). A created
// channel clears the pages down to the first and opens its chat.

#include "screens/signin/UsernameField.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QWidget>

#include <chrono>
#include <optional>

namespace quillmar {

class Services;

namespace groups {
class WhoCanJoin;
}
namespace ui {
class CleanField;
class CleanPage;
} // namespace ui

class NewChannelScreen : public QWidget {
    Q_OBJECT
public:
    explicit NewChannelScreen(Services &services, QWidget *parent = nullptr);

    QCoro::Task<> create();
    QCoro::Task<> pickPhoto();
    void setPublic(bool isPublic);

    bool isPublic() const;
    bool busy() const { return m_busy; }
    ui::CleanPage *page() const { return m_page; }
    ui::CleanField *nameField() const { return m_name; }
    ui::CleanField *descriptionField() const { return m_description; }
    // The link field while "Public" is chosen.
    signin::UsernameField *linkField() const;
    std::optional<QString> photoPath() const { return m_photoPath; }

private:
    void showPhoto();
    void notice(const QString &text);

    Services &m_services;
    std::optional<QString> m_photoPath;
    bool m_busy = false;
    ui::CleanPage *m_page;
    QWidget *m_photoSlot;
    groups::WhoCanJoin *m_join;
    ui::CleanField *m_name;
    ui::CleanField *m_description;
};

} // namespace quillmar
