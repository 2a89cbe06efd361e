#pragma once
// Editing the user's own profile: the photo changes at once, on its own (chosen, taken or
// removed); name, username and bio are saved together. Every answer the service gives goes to the
// session, which shows the new profile everywhere. A username refused after the profile was
// updated keeps the page open with the reason, and the session keeps the user as it was.

#include "models/PublicUser.h"
#include "screens/signin/UsernameField.h"

#include <QWidget>
#include <QCoro/QCoroTask>

#include <optional>

namespace quillmar {

class Services;

namespace ui {
class CleanField;
class CleanPage;
class Progress;
} // namespace ui
namespace widgets {
class Avatar;
} // namespace widgets

class EditProfileScreen : public QWidget {
    Q_OBJECT
public:
    // Needs a signed-in user.
    explicit EditProfileScreen(Services &services, QWidget *parent = nullptr);

    QCoro::Task<> save();
    // The photo sheet, then the choice.
    QCoro::Task<> changePhoto();
    // "gallery", "camera" or "remove".
    QCoro::Task<> photoChoice(QString choice);

    bool saving() const { return m_saving; }
    bool photoBusy() const { return m_photoBusy; }
    const std::optional<QString> &localPhoto() const { return m_localPhoto; }
    ui::CleanField *nameField() const { return m_name; }
    ui::CleanField *bioField() const { return m_bio; }
    signin::UsernameField *usernameField() const { return m_usernameField; }
    ui::CleanPage *page() const { return m_page; }

private:
    void showPhoto();
    void say(const QString &text);

    Services &m_services;
    Me m_me;
    QString m_username;
    signin::UsernameStatus m_usernameStatus = signin::UsernameStatus::available;
    bool m_saving = false;
    bool m_photoBusy = false;
    std::optional<QString> m_localPhoto;
    ui::CleanPage *m_page = nullptr;
    ui::CleanField *m_name = nullptr;
    ui::CleanField *m_bio = nullptr;
    signin::UsernameField *m_usernameField = nullptr;
    QWidget *m_photoSlot = nullptr;
};

} // namespace quillmar
