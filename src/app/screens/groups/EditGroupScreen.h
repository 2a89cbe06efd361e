#pragma once
// The form in which an owner or an admin changes a group's or channel's name, description and
// photo and, for a channel, whether it is public under a link name. It takes the chat once, when
// it opens, sends only what differs from that in one request, and closes when the service took it.

#include "models/Chat.h"
#include "screens/signin/UsernameField.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QWidget>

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

class EditGroupScreen : public QWidget {
    Q_OBJECT
public:
    EditGroupScreen(Services &services, qint64 chatId, QWidget *parent = nullptr);

    QCoro::Task<> save();
    // The photo menu's entries: "gallery", "camera", "remove".
    QCoro::Task<> photoChoice(QString choice);
    QCoro::Task<> photoMenu();
    // Whether the menu offers "Remove photo" now.
    bool canRemovePhoto() const;
    void setPublic(bool isPublic);

    ui::CleanPage *page() const { return m_page; }
    ui::CleanField *nameField() const { return m_title; }
    ui::CleanField *descriptionField() const { return m_description; }
    signin::UsernameField *linkField() const;
    // "Who can join", for channels only.
    QWidget *joinSection() const;
    std::optional<QString> newPhotoPath() const { return m_newPhotoPath; }
    bool removesPhoto() const { return m_removePhoto; }
    bool isPublic() const;
    bool busy() const { return m_busy; }

private:
    void showPhoto();
    void setBusy(bool busy);
    void notice(const QString &text);

    Services &m_services;
    Chat m_chat; // as it was when the form opened
    std::optional<QString> m_newPhotoPath;
    bool m_removePhoto = false;
    bool m_busy = false;

    ui::CleanPage *m_page;
    QWidget *m_photoSlot;
    ui::CleanField *m_title;
    ui::CleanField *m_description;
    groups::WhoCanJoin *m_join = nullptr;
};

} // namespace quillmar
