#pragma once
// One painted list of people for the member and administration pages: each row is the person's
// avatar, the name with an optional second line, and an optional role chip at the end. Rows are
// keyed by user id, so one person's row repaints alone when only that person changed; a list of
// any length costs what its visible rows cost.

#include "models/PublicUser.h"
#include "ui/ListView.h"

#include <QAbstractListModel>
#include <QHash>
#include <QList>

#include <functional>
#include <unordered_map>

namespace quillmar {
class PhotoLoader;
}

namespace quillmar::groups {

struct PersonRow {
    PublicUser user;
    QString name;     // as shown ("You" for the signed-in user)
    QString subtitle; // "@username", a time, a summary; may be empty
    QString chip;     // the role chip's text; empty: none
    bool operator==(const PersonRow &) const = default;
};

class PeopleModel : public QAbstractListModel {
    Q_OBJECT
public:
    static constexpr int kKeyRole = Qt::UserRole + 1;
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_ids.size()); }
    QVariant data(const QModelIndex &index, int role) const override;
    // The same people in the same order change only the rows that differ; anything else resets.
    void setRows(QList<PersonRow> rows);
    // Rows made only when first asked for (a list of thousands costs what its shown rows cost):
    // `ids` in order; `make(i)` makes row i; with the same people in the same order, `changed(i)`
    // says which rows to make again.
    struct Source {
        QList<qint64> ids;
        std::function<PersonRow(int)> make;
        std::function<bool(int)> changed;
    };
    void setSource(Source source);
    // Every row (made now where it was not yet).
    QList<PersonRow> rows() const;
    const PersonRow *at(int row) const;

private:
    QList<qint64> m_ids;
    std::function<PersonRow(int)> m_make;
    mutable std::unordered_map<int, PersonRow> m_made;
};

class PeopleList : public ui::ListView {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 56;
    // `endRoom`: free space under the last row (a floating button never covers it).
    PeopleList(PhotoLoader &photos, int endRoom = 0, QWidget *parent = nullptr);

    PeopleModel &people() { return m_model; }
    void setRows(QList<PersonRow> rows) { m_model.setRows(std::move(rows)); }
    const PersonRow *rowAtIndex(int row) const { return m_model.at(row); }
    // The height all rows take (for a list shown whole inside a card).
    int contentHeight() const;

signals:
    // A tap, or a secondary click at a window position.
    void personTapped(qint64 userId);
    void personMenu(qint64 userId, QPoint windowPos);

private:
    PeopleModel m_model;
    int m_endRoom;
};

} // namespace quillmar::groups
