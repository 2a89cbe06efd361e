#include "screens/groups/ChannelPreviewScreen.h"

#include "api/ApiClient.h"
#include "api/ApiException.h"
#include "models/ChannelPreview.h"
#include "theme/Theme.h"
#include "ui/Text.h"
#include "util/Detached.h"
#include "widgets/Avatar.h"

#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace quillmar {

ChannelPreviewScreen::ChannelPreviewScreen(ApiClient &api, QString reference, QWidget *parent)
    : QWidget(parent), m_reference(std::move(reference))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 32, 24, 24);
    column->setSpacing(12);
    m_body = new QWidget(this);
    new QVBoxLayout(m_body);
    m_body->layout()->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_body);
    column->addStretch(1);

    QPointer<ChannelPreviewScreen> self(this);
    ApiClient *client = &api;
    const QString ref = m_reference;
    startDetached(
        [](QPointer<ChannelPreviewScreen> self, ApiClient *client, QString ref) -> QCoro::Task<> {
            std::optional<ApiException> failure;
            try {
                const ChannelPreview channel = co_await client->channel(ref);
                if (self)
                    self->show(channel);
                co_return;
            } catch (const ApiException &e) {
                failure.emplace(e);
            }
            if (!self)
                co_return;
            if (failure->code == QLatin1String("no_connection"))
                self->showFailure(QStringLiteral("No connection. Try again."));
            else
                self->showFailure(failure->detail.value_or(QStringLiteral("Something went wrong (") + failure->code
                                                           + QStringLiteral(").")));
        }(self, client, ref),
        QStringLiteral("ChannelPreviewScreen"));
}

QStringList ChannelPreviewScreen::shownTexts() const
{
    return m_shown;
}

void ChannelPreviewScreen::show(const ChannelPreview &channel)
{
    auto *column = static_cast<QVBoxLayout *>(m_body->layout());
    column->setSpacing(8);
    column->addWidget(new widgets::Avatar(channel.title, channel.photoUrl, 40), 0, Qt::AlignHCenter);
    auto *title = new ui::Text(channel.title, ui::Text::Role::titleLarge);
    title->setAlignment(Qt::AlignHCenter);
    column->addWidget(title);
    auto *size = new ui::Text(channel.sizeLine(), ui::Text::Role::bodyMedium);
    size->setAlignment(Qt::AlignHCenter);
    size->setColorRole(&theme::ColorScheme::onSurfaceVariant);
    column->addWidget(size);
    m_shown = {channel.title, channel.sizeLine()};
    if (!channel.description.isEmpty()) {
        auto *description = new ui::Text(channel.description, ui::Text::Role::bodyLarge);
        description->setMaxLines(0);
        description->setAlignment(Qt::AlignHCenter);
        column->addWidget(description);
        m_shown.append(channel.description);
    }
}

void ChannelPreviewScreen::showFailure(const QString &text)
{
    auto *failure = new ui::Text(text, ui::Text::Role::bodyLarge);
    failure->setMaxLines(0);
    failure->setAlignment(Qt::AlignHCenter);
    static_cast<QVBoxLayout *>(m_body->layout())->addWidget(failure);
    m_shown = {text};
}

void ChannelPreviewScreen::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), theme::CurrentTheme::instance().theme().scheme.surface);
}

} // namespace quillmar
