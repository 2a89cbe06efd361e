#pragma once
// Small pieces the administration pages share: who matches a member search, the one-line summary
// of an admin's rights, the role chip ("Owner", the admin's title, or "Admin") as a widget and as
// a painter for painted lists, and the rounded people search field.

#include "models/Chat.h"
#include "models/Member.h"
#include "ui/SearchLine.h"

#include <QStringList>
#include <QWidget>

class QPainter;

namespace quillmar::groups {

// The words texts choose by the chat's kind: "channel" or "group", "subscribers" or "members".
QString kindWord(const Chat &chat);
QString peopleNoun(const Chat &chat);

// The nine admin right keys, in the order the rights editor lists them.
const QStringList &adminRightKeys();
// What a right is called on screen ("Change info", ...); the key itself for an unknown one.
QString rightName(const QString &key);

// The search text trimmed, lower-cased and without its first "@": empty matches everyone; else
// the member matches when the lower-cased name or username contains it.
bool memberMatches(const Member &member, const QString &search);
// The same in two steps, for a search over many members: the search text made ready once, then
// each member matched against it.
QString memberSearchText(const QString &search);
bool memberMatchesText(const Member &member, const QString &wanted);
// "Can do everything", "All permissions", "All permissions except adding admins", "No
// permissions (title only)", up to two rights by name, or "<count> of 9 permissions".
QString rightsSummary(const Member &member);

// "Owner" for the owner, else the admin's title or "Admin"; nothing for a plain member.
QString roleChipText(const Member &member);
// The chip's size for `text`, and the chip drawn in `rect` in the theme of `widget`.
QSizeF roleChipSize(const QWidget *widget, const QString &text);
void paintRoleChip(QPainter &painter, const QRectF &rect, const QWidget *widget, const QString &text);

class RoleChip : public QWidget {
    Q_OBJECT
public:
    explicit RoleChip(const Member &member, QWidget *parent = nullptr);
    QString text() const { return m_text; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
};

// The kit's search field with a magnifier and a clear control: `changed` says every edit,
// clearing included (an empty text).
class PeopleSearchField : public ui::SearchLine {
    Q_OBJECT
public:
    explicit PeopleSearchField(QString hint, bool autofocus = false, QWidget *parent = nullptr);

signals:
    void changed(const QString &text);

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool m_autofocus;
};

} // namespace quillmar::groups
