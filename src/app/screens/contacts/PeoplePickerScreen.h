#pragma once
// The page on which the user chooses several people at once: the people of their one-to-one
// chats and their saved contacts as one painted list, anyone else by the exact @username, an
// optional cap on the people (not bots) chosen, and the chosen users handed back when the action
// button is pressed. Leaving it any other way hands back nothing.
//
// The candidates follow the chat store and the contacts service while the page is open: a change
// of the list's membership or order recomputes them, a change of one chat's record repaints that
// one row.

#include "models/PublicUser.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>

#include <optional>

namespace quillmar {

class Services;
struct SyncedContact;

namespace ui {
class CleanField;
class FloatingButton;
class ListView;
class Text;
} // namespace ui


struct PeoplePickerOptions {
    QString title;
    QString actionLabel;
    QSet<qint64> excludeIds;
    bool allowEmpty = false;
    std::optional<int> byHandLimit; // none: no cap; 0: bots only
    std::optional<QString> note;
};

// The list shown: `found` first (newest first), then the chat peers followed by the contacts'
// users, each once (the first place wins), without the signed-in user, the excluded and the found.
QList<UserRef> pickerCandidates(const QList<UserRef> &chatPeers, const QList<SyncedContact> &contacts,
                                std::optional<qint64> myId, const QSet<qint64> &excludeIds,
                                const QList<UserRef> &found);

class PickerModel;

class PeoplePickerScreen : public QWidget {
    Q_OBJECT
public:
    PeoplePickerScreen(Services &services, PeoplePickerOptions options, QWidget *parent = nullptr);
    ~PeoplePickerScreen() override;

    const PeoplePickerOptions &options() const { return m_options; }
    // The chosen users in choosing order.
    QList<PublicUser> selected() const { return m_selected; }
    bool isSelected(qint64 userId) const;
    // Chooses or unchooses (within the cap) the user.
    void toggle(const PublicUser &user);
    // The username lookup of the field's text.
    QCoro::Task<> find();
    // Closes the page with the chosen users.
    void finish();

    ui::CleanField *usernameField() const { return m_field; }
    ui::ListView *list() const { return m_list; }
    QList<UserRef> candidates() const;
    ui::Text *messageText() const { return m_message; }
    ui::Text *countLine() const { return m_count; }
    ui::Text *emptyHint() const { return m_empty; }
    QWidget *chipStrip() const { return m_chips; }
    ui::FloatingButton *actionButton() const { return m_action; }
    QString actionText() const;
    bool searching() const { return m_searching; }
    // How often the candidates were recomputed (a granular change recomputes nothing).
    int rebuilds() const { return m_rebuilds; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    int picked() const;
    bool fits(const PublicUser &user);
    void rebuild();
    void refreshChosen(); // chips, count line, action button, check boxes
    void placeAction();
    void setMessage(std::optional<QString> message);
    void setSearching(bool searching);

    Services &m_services;
    PeoplePickerOptions m_options;
    QList<PublicUser> m_selected;
    QList<UserRef> m_found;
    bool m_searching = false;
    int m_rebuilds = 0;

    ui::CleanField *m_field = nullptr;
    QWidget *m_searchEnd = nullptr;
    ui::Text *m_message = nullptr;
    ui::Text *m_count = nullptr;
    QWidget *m_chips = nullptr;
    ui::ListView *m_list = nullptr;
    ui::Text *m_empty = nullptr;
    ui::FloatingButton *m_action = nullptr;
    PickerModel *m_model = nullptr;
};

} // namespace quillmar
