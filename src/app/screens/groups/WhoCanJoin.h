#pragma once
// The "Who can join" block of the channel forms: "Public" (found in search, reached by a link
// name typed into the field below the choices) or "Private" (only by invite link). The link field
// exists only while "Public" is chosen; its text and status are kept across a switch.

#include "screens/signin/UsernameField.h"

#include <QString>
#include <QWidget>

#include <optional>

namespace quillmar {

class ApiClient;

namespace groups {

struct WhoCanJoinOptions {
    // The line under "Public".
    QString publicLine;
    bool isPublic = true;
    QString username;
    // The chat's own link name, which counts as available.
    std::optional<QString> current;
    signin::UsernameStatus status = signin::UsernameStatus::empty;
};

class WhoCanJoin : public QWidget {
    Q_OBJECT
public:
    WhoCanJoin(ApiClient &api, WhoCanJoinOptions options, QWidget *parent = nullptr);

    // The block is rebuilt on the next turn of the event loop: the tapped choice is one of its rows.
    void setPublic(bool isPublic);
    bool isPublic() const { return m_options.isPublic; }
    // The link name as the field last reported it (trimmed) and what the service said of it.
    const QString &username() const { return m_options.username; }
    signin::UsernameStatus usernameStatus() const { return m_options.status; }
    // The link field while "Public" is chosen.
    signin::UsernameField *linkField() const { return m_link; }

private:
    void build();

    ApiClient &m_api;
    WhoCanJoinOptions m_options;
    signin::UsernameField *m_link = nullptr;
};

} // namespace groups
} // namespace quillmar
