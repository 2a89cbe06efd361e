/*
 * Turns chats and members into the words the administration pages show, and draws the role chip.
 * Member searching has two halves, a prepared search text and a match against it, which
 * memberMatches() joins. RoleChip is a thin widget over roleChipText(), roleChipSize() and
 * paintRoleChip(), so a chip in a painted list and a chip widget get the same text, size and look.
 * PeopleSearchField adds an edit signal and focus on first showing to the shared search line.
 */
#include "screens/groups/AdminKit.h"

#include "theme/TextRoles.h"
#include "theme/Theme.h"
#include "ui/Look.h"
#include "ui/Paint.h"

#include <QPainter>
#include <QTimer>

namespace quillmar::groups {

namespace {

const QString kOwner = QStringLiteral("owner");

theme::TextStyle chipStyle(const QWidget *widget)
{
    return theme::TextRoles::hint(theme::themeOf(widget).textTheme).withWeight(600);
}

} // namespace

QString kindWord(const Chat &chat)
{
    return chat.isChannel() ? QStringLiteral("channel") : QStringLiteral("group");
}

QString peopleNoun(const Chat &chat)
{
    return chat.isChannel() ? QStringLiteral("subscribers") : QStringLiteral("members");
}

const QStringList &adminRightKeys()
{
    // Built once and shared by reference. The order also decides how rightsSummary() lists names,
    // since it walks these keys and not the member's own list.
    static const QStringList keys{
        QStringLiteral("info"), QStringLiteral("delete"), QStringLiteral("remove"), QStringLiteral("invite"),
        QStringLiteral("pin"),  QStringLiteral("post"),   QStringLiteral("edit"),   QStringLiteral("live"),
        QStringLiteral("admins"),
    };
    return keys;
}

QString rightName(const QString &key)
{
    static const QHash<QString, QString> names{
        {QStringLiteral("info"), QStringLiteral("Change info")},
        {QStringLiteral("delete"), QStringLiteral("Delete messages")},
        {QStringLiteral("remove"), QStringLiteral("Remove people")},
        {QStringLiteral("invite"), QStringLiteral("Invite people")},
        {QStringLiteral("pin"), QStringLiteral("Pin messages")},
        {QStringLiteral("post"), QStringLiteral("Post messages")},
        {QStringLiteral("edit"), QStringLiteral("Edit others' messages")},
        {QStringLiteral("live"), QStringLiteral("Manage lives")},
        {QStringLiteral("admins"), QStringLiteral("Add admins")},
    };
    return names.value(key, key);
}

QString memberSearchText(const QString &search)
{
    QString wanted = search.trimmed().toLower();
    // Takes out one "@" wherever it stands: " @Anna " becomes "anna", and "a@b" becomes "ab".
    if (const qsizetype at = wanted.indexOf(QLatin1Char('@')); at >= 0)
        wanted.remove(at, 1);
    return wanted;
}

// Expects `wanted` from memberSearchText(); the member's side is lower-cased here, so a capital
// left in `wanted` would match nothing.
bool memberMatchesText(const Member &member, const QString &wanted)
{
    if (wanted.isEmpty())
        return true;
    if (member.user.displayName().toLower().contains(wanted))
        return true;
    return member.user.username && member.user.username->toLower().contains(wanted);
}

bool memberMatches(const Member &member, const QString &search)
{
    return memberMatchesText(member, memberSearchText(search));
}

QString rightsSummary(const Member &member)
{
    if (member.role == kOwner)
        return QStringLiteral("Can do everything");
    // Only the nine known keys count, each once.
    QStringList held;
    for (const QString &key : adminRightKeys())
        if (member.rights.contains(key))
            held.append(key);
    const qsizetype all = adminRightKeys().size();
    if (held.size() == all)
        return QStringLiteral("All permissions");
    // Eight rights get this wording just when "admins" is the one missing; without "pin", say, the
    // result is "8 of 9 permissions".
    if (held.size() == all - 1 && !held.contains(QStringLiteral("admins")))
        return QStringLiteral("All permissions except adding admins");
    if (held.isEmpty())
        return QStringLiteral("No permissions (title only)");
    // A member holding "pin" and "info" gives "Change info, Pin messages"; a third right changes
    // it to "3 of 9 permissions".
    if (held.size() <= 2) {
        QStringList names;
        for (const QString &key : held)
            names.append(rightName(key));
        return names.join(QStringLiteral(", "));
    }
    return QString::number(held.size()) + QStringLiteral(" of ") + QString::number(all) + QStringLiteral(" permissions");
}

QString roleChipText(const Member &member)
{
    if (member.role == kOwner)
        return QStringLiteral("Owner");
    if (member.role != QLatin1String("admin"))
        return {};
    // A title of spaces counts as none and falls back to "Admin".
    if (member.title && !member.title->trimmed().isEmpty())
        return member.title->trimmed();
    return QStringLiteral("Admin");
}

QSizeF roleChipSize(const QWidget *widget, const QString &text)
{
    // The words are measured against a 140 px limit. The 16 px added to the width is the 8 px
    // inset paintRoleChip() leaves on both sides, so the two must change together: words of 50 by
    // 14 make a chip of 66 by 20.
    const QSizeF words = ui::textSize(chipStyle(widget), text, 140);
    return {words.width() + 16, words.height() + 6};
}

void paintRoleChip(QPainter &painter, const QRectF &rect, const QWidget *widget, const QString &text)
{
    const theme::ColorScheme &scheme = ui::schemeOf(widget);
    // Saved and restored because painted lists pass their own painter and go on using its pen,
    // brush and hints.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(scheme.primaryContainer);
    painter.drawPath(ui::roundedRect(rect, rect.height() / 2));
    ui::drawText(painter, rect.adjusted(8, 0, -8, 0), chipStyle(widget), text, Qt::AlignCenter, 1,
                 scheme.onPrimaryContainer);
    painter.restore();
}

// The text is taken once, so a later change of role or title needs a new chip.
RoleChip::RoleChip(const Member &member, QWidget *parent) : QWidget(parent), m_text(roleChipText(member))
{
    setAccessibleName(m_text);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    ui::followTheme(this);
}

QSize RoleChip::sizeHint() const
{
    // toSize() rounds to the nearest pixel, so a width of 66.4 would become 66 and cut the chip;
    // the extra pixel covers that.
    return roleChipSize(this, m_text).toSize() + QSize(1, 1);
}

void RoleChip::paintEvent(QPaintEvent *)
{
    // A plain member has no chip text, and nothing is painted.
    if (m_text.isEmpty())
        return;
    QPainter painter(this);
    // Painted at its measured size and centred vertically, so a taller widget doesn't stretch the
    // pill.
    const QSizeF size = roleChipSize(this, m_text);
    paintRoleChip(painter, QRectF(QPointF(0, (height() - size.height()) / 2), size), this, m_text);
}

PeopleSearchField::PeopleSearchField(QString hint, bool autofocus, QWidget *parent)
    : ui::SearchLine(ui::SearchLineOptions{.placeholder = std::move(hint), .height = 40, .magnifier = true}, parent),
      m_autofocus(autofocus)
{
    setObjectName(QStringLiteral("people-search"));
    setAccessibleName(placeholderText());
    connect(this, &QLineEdit::textChanged, this, &PeopleSearchField::changed);
}

void PeopleSearchField::showEvent(QShowEvent *event)
{
    ui::SearchLine::showEvent(event);
    if (m_autofocus) {
        // Cleared at the first showing, so coming back to the page later doesn't take the focus
        // again.
        m_autofocus = false;
        // Focus waits for the event loop, after the current show event is handled. With `this` as
        // context, the call is dropped if the field is destroyed first.
        QTimer::singleShot(0, this, [this] { setFocus(Qt::OtherFocusReason); });
    }
}

} // namespace quillmar::groups
