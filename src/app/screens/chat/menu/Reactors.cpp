/*
 * Loads the people who reacted to a message and lists them in a bottom sheet. showReactors waits
 * for the service, builds the rows with reactorsList, puts them in a scroll area sized from the
 * number of entries and then waits for the sheet. The asking widget and the photo loader may be
 * destroyed during the request, so both are held through QPointer and looked at again afterwards.
 */
#include "screens/chat/menu/Reactors.h"

#include "api/ApiClient.h"
#include "api/ApiException.h"
#include "api/FailureText.h"
#include "theme/Theme.h"
#include "ui/BottomSheet.h"
#include "ui/Navigator.h"
#include "ui/Paint.h"
#include "ui/ScrollArea.h"
#include "ui/SnackBar.h"
#include "media/PhotoLoader.h"
#include "widgets/Avatar.h"

#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace quillmar::chat {

namespace {

// Used both for the rows and for the sheet's height in showReactors, which stays right only while
// the two agree.
constexpr int kRowHeight = 64;

// The avatar is a child widget, while the name and emoji are painted straight onto the row. At
// width 360 the emoji box starts at 308 and the name gets 220 px, from 80 to 300.
class ReactorRow : public QWidget {
public:
    ReactorRow(const ReactedUser &entry, PhotoLoader *photos, QWidget *parent)
        : QWidget(parent), m_name(entry.user.displayName()), m_emoji(entry.emoji)
    {
        setObjectName(QStringLiteral("reactor-row"));
        setFixedHeight(kRowHeight);
        auto *avatar = new widgets::Avatar(m_name, entry.user.photoUrl, 24, this);
        if (photos)
            avatar->setPhotos(photos);
        avatar->setGeometry(16, (kRowHeight - 48) / 2, 48, 48);
        // Painted text is invisible to assistive tools, so the name is given to them here.
        setAccessibleName(m_name);
    }

    QString name() const { return m_name; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const theme::Theme &theme = theme::themeOf(this);
        const QRectF emojiBox(width() - 16 - 36, 0, 36, height());
        theme::TextStyle emoji;
        emoji.families = theme::fonts::textFamilies();
        emoji.size = 22;
        ui::drawText(painter, emojiBox, emoji, m_emoji, Qt::AlignCenter, 1, theme.scheme.onSurface);
        // One line, cut with an ellipsis.
        const QRectF title(16 + 48 + 16, 0, emojiBox.left() - 8 - (16 + 48 + 16), height());
        ui::drawText(painter, title, theme.textTheme.bodyLarge, m_name, Qt::AlignLeft | Qt::AlignVCenter, 1,
                     theme.scheme.onSurface);
    }

private:
    QString m_name;
    QString m_emoji;
};

void snack(QWidget *context, const QString &text)
{
    // A null context or a view without a host drops the notice silently.
    if (ui::SnackBarHost *host = context ? ui::SnackBarHost::of(context) : nullptr)
        host->show({.text = text});
}

} // namespace

QWidget *reactorsList(const QList<ReactedUser> &entries, PhotoLoader *photos)
{
    // Created without a parent: the caller takes ownership, as showReactors does by handing it to
    // the scroll area.
    auto *list = new QWidget;
    list->setObjectName(QStringLiteral("reactors"));
    auto *column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 8);
    column->setSpacing(0);
    for (const ReactedUser &entry : entries)
        column->addWidget(new ReactorRow(entry, photos, list));
    return list;
}

QCoro::Task<> showReactors(QWidget *context, ApiClient &api, PhotoLoader *photos, MessagePtr message)
{
    if (!message || !message->seq)
        co_return; // not confirmed by the service yet: no reactor list
    QPointer<QWidget> asking(context);
    QPointer<PhotoLoader> loader(photos);
    QList<ReactedUser> entries;
    try {
        // Only ApiException turns into a notice; other exceptions leave through the task.
        entries = co_await api.whoReacted(message->chatId, *message->seq);
    } catch (const ApiException &error) {
        if (asking)
            snack(asking, failureText(error, QStringLiteral("load")));
        co_return;
    }
    ui::Navigator *navigator = asking ? ui::Navigator::of(asking) : nullptr;
    if (!navigator)
        co_return; // the asking view left while the list loaded
    // A loader destroyed during the request arrives as null, and the rows then skip setPhotos.
    QWidget *list = reactorsList(entries, loader);
    auto *scroll = new ui::ScrollArea;
    scroll->setObjectName(QStringLiteral("reactors-sheet"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(list);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setAutoFillBackground(false);
    // The 8 is the list's bottom margin. Three entries need 200 px; twenty need 1288 and are
    // capped at 640 when the navigator is 800 high, so they scroll. An empty list still gets one
    // row's height.
    const int content = int(entries.size()) * kRowHeight + 8;
    scroll->setFixedHeight(std::max(kRowHeight, std::min(content, int(navigator->height() * 0.8))));
    co_await ui::showBottomSheet(*navigator, scroll);
}

} // namespace quillmar::chat
