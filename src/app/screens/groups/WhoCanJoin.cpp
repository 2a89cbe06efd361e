/*
 * Shows two choices, public and private, with a link name field under them while public is chosen.
 * The options struct is the single source of state: a tap or the field's callback writes into it,
 * and build() recreates all rows from it.
 */
#include "screens/groups/WhoCanJoin.h"

#include "config/AppConfig.h"
#include "ui/CleanKit.h"
#include "ui/Layouts.h"

#include <QPointer>
#include <QVBoxLayout>

namespace quillmar::groups {

WhoCanJoin::WhoCanJoin(ApiClient &api, WhoCanJoinOptions options, QWidget *parent)
    : QWidget(parent), m_api(api), m_options(std::move(options))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    build();
}

void WhoCanJoin::setPublic(bool isPublic)
{
    // Tapping the choice already in force rebuilds nothing, so the link field isn't replaced while
    // in use.
    if (isPublic == m_options.isPublic)
        return;
    m_options.isPublic = isPublic;
    // isPublic() changes at once, but linkField() follows when the queued build runs. Two quick
    // switches queue two builds, both reading the options as they are by then.
    QMetaObject::invokeMethod(this, &WhoCanJoin::build, Qt::QueuedConnection);
}

void WhoCanJoin::build()
{
    QLayout *column = layout();
    ui::clearLayout(column, ui::Dropped::now);
    // The old field has just been cleared with the layout. Resetting the pointer here also covers
    // the early return for a private chat.
    m_link = nullptr;
    column->addWidget(new ui::CleanSection(QStringLiteral("Who can join")));
    QPointer<WhoCanJoin> self(this);
    column->addWidget(new ui::CleanChoice(QStringLiteral("Public"), m_options.publicLine, m_options.isPublic, [self] {
        if (self)
            self->setPublic(true);
    }));
    column->addWidget(new ui::CleanChoice(QStringLiteral("Private"), QStringLiteral("Only people with an invite link"),
                                               !m_options.isPublic, [self] {
                                                   if (self)
                                                       self->setPublic(false);
                                               }));
    if (!m_options.isPublic)
        return;
    signin::UsernameFieldOptions link;
    link.clean = true;
    link.label = QStringLiteral("Link");
    link.help = QStringLiteral("Its link: ") + webDomain() +
                QStringLiteral("/@ and this name. 5 to 32 letters, numbers or underscores.");
    link.initial = m_options.username;
    link.current = m_options.current;
    link.onChanged = [self](const QString &trimmed, signin::UsernameStatus status) {
        if (!self)
            return;
        self->m_options.username = trimmed;
        self->m_options.status = status;
    };
    m_link = new signin::UsernameField(m_api, link);
    column->addWidget(m_link);
}

} // namespace quillmar::groups
