/*
 * Resolves a channel reference in a detached coroutine and then replaces itself with the chat
 * page. The constructor lays out a ring and a hidden failure block in the same place and starts
 * the load at once; the load ends in handOver() or in showFailure(), or in neither if the page has
 * gone. It holds the page only through a QPointer and tests it after each co_await.
 */
#include "screens/groups/ChannelPreviewScreen.h"

#include "api/ApiClient.h"
#include "api/ApiException.h"
#include "models/ChannelPreview.h"
#include "screens/groups/AdminPage.h"
#include "startup/ChatOpener.h"
#include "startup/Services.h"
#include "state/ChatRoom.h"
#include "state/ChatStore.h"
#include "ui/Icon.h"
#include "ui/Look.h"
#include "ui/Navigator.h"
#include "ui/Progress.h"
#include "ui/Route.h"
#include "ui/Text.h"
#include "util/Detached.h"

#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace quillmar {

namespace {

// The order decides the words: a 404 and an unreached server get fixed sentences, then the
// server's own detail is preferred, and the bare code is the last resort. A 403 with an empty
// detail therefore shows its code.
QString openFailure(const ApiException &error)
{
    if (error.status == 404)
        return QStringLiteral("This channel is private or no longer exists.");
    if (error.status == 0)
        return QStringLiteral("Can't reach the server. Check your internet.");
    if (error.detail && !error.detail->isEmpty())
        return *error.detail;
    return error.code;
}

} // namespace

ChannelPreviewScreen::ChannelPreviewScreen(Services &services, QString reference, QWidget *parent)
    : QWidget(parent), m_services(services), m_reference(std::move(reference))
{
    setObjectName(QStringLiteral("channel-preview"));
    ui::followTheme(this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new groups::PageBar(QString(), true, this));
    auto *body = new QVBoxLayout;
    body->setContentsMargins(32, 32, 32, 32);
    m_ring = new ui::Progress(ui::Progress::Shape::Circular, this);
    m_ring->setObjectName(QStringLiteral("preview-loading"));
    m_ring->setFixedSize(36, 36);
    body->addStretch(1);
    body->addWidget(m_ring, 0, Qt::AlignCenter);
    m_failure = new QWidget(this);
    auto *failure = new QVBoxLayout(m_failure);
    failure->setContentsMargins(0, 0, 0, 0);
    failure->setSpacing(14);
    auto *lock = new ui::Icon(QStringLiteral("lock"), 40, m_failure);
    lock->setColorRole(&theme::ColorScheme::outline);
    failure->addWidget(lock, 0, Qt::AlignHCenter);
    m_words = new ui::Text(QString(), ui::Text::Role::bodyLarge, m_failure);
    m_words->setObjectName(QStringLiteral("preview-failure"));
    m_words->setColorRole(&theme::ColorScheme::onSurfaceVariant);
    m_words->setAlignment(Qt::AlignHCenter);
    m_words->setMaxLines(0);
    failure->addWidget(m_words);
    m_failure->hide();
    body->addWidget(m_failure);
    body->addStretch(1);
    column->addLayout(body, 1);

    // The lambda captures nothing on purpose: it is destroyed when the constructor returns while
    // the coroutine is still suspended, and captures would go with it. Parameters are copied into
    // the coroutine's frame and last as long as it does.
    auto load = [](QPointer<ChannelPreviewScreen> self, Services *services, QString ref) -> QCoro::Task<> {
        // Reached through the services and not through the page, because the store is still needed
        // to close the preview once the page is gone.
        ChatStore &store = services->store();
        std::optional<ApiException> failure;
        try {
            const ChannelPreview channel = co_await services->api().channel(ref);
            if (!self)
                co_return;
            // Being a member is not enough to hand over: if ensure() comes back false, the code
            // goes on to open a preview, as for a non-member.
            if (channel.isMember) {
                std::shared_ptr<ChatRoom> room = store.room(channel.id);
                const bool known = co_await room->ensure();
                if (!self)
                    co_return;
                if (known) {
                    self->handOver(channel.id);
                    co_return;
                }
            }
            const ChatPtr preview = co_await store.openPreview(channel);
            if (!self) {
                // Nobody will show it: the store keeps no preview chat behind.
                store.room(channel.id)->closePreview();
                co_return;
            }
            // With a null preview the channel's own id is used instead.
            self->handOver(preview ? preview->id : channel.id);
            co_return;
        } catch (const ApiException &error) {
            failure.emplace(error);
        }
        // The exception was copied out of the handler, so the failure is shown here after the
        // catch has ended, and only if the page is still there.
        if (self)
            self->showFailure(openFailure(*failure));
    };
    startDetached(load(QPointer<ChannelPreviewScreen>(this), &services, m_reference), QStringLiteral("ChannelPreviewScreen"));
}

QStringList ChannelPreviewScreen::shownTexts() const
{
    return m_error.isEmpty() ? QStringList() : QStringList{m_error};
}

// A non-empty m_error is what makes failed() true. Nothing brings the ring back, so a failure is
// final for this page.
void ChannelPreviewScreen::showFailure(const QString &text)
{
    m_error = text;
    m_words->setText(text);
    m_ring->hide();
    m_failure->show();
}

// Replaces this page only when it is on top of the navigator. If another page has been opened over
// it, a replacement would remove that one, so the chat is opened through the chat opener instead.
// handedOver is emitted on both paths.
void ChannelPreviewScreen::handOver(qint64 chatId)
{
    ui::Navigator *navigator = ui::Navigator::of(this);
    QWidget *page = m_services.chats().chatPage(chatId);
    emit handedOver(chatId);
    if (navigator && page && navigator->topRoute() && navigator->topRoute()->page() == this) {
        navigator->pushReplacement(page);
        return;
    }
    // The page built above was never shown and has no owner yet. Deleting a null pointer does
    // nothing, so this also covers a chat page that could not be made.
    delete page;
    m_services.chats().openChat(this, chatId);
}

void ChannelPreviewScreen::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), ui::schemeOf(this).surface);
}

} // namespace quillmar
