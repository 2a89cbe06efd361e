/*
 * Builds the link sheet's content as a widget tree and shows it in a bottom sheet that a coroutine
 * waits on. Everything the clicks need is copied into their lambdas, since the options are gone by
 * the time somebody clicks. The screen behind the sheet is held through a QPointer and gets the
 * notices, because the buttons close the sheet itself. Both buttons close the sheet before the
 * notice is asked for, while the box copies and leaves it open.
 */
#include "screens/text/LinkSheet.h"

#include "platform/ShareLayer.h"
#include "theme/Theme.h"
#include "ui/BottomSheet.h"
#include "ui/Button.h"
#include "ui/Icon.h"
#include "ui/Navigator.h"
#include "ui/Route.h"
#include "ui/Surface.h"
#include "ui/Text.h"
#include "util/Links.h"
#include "widgets/Avatar.h"
#include "widgets/TopNotice.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace quillmar::text {

namespace {

using namespace std::chrono_literals;

// A null context, which is what a destroyed screen turns into, or a screen without a notice host
// drops the message silently.
void notice(QWidget *context, const QString &text)
{
    if (widgets::TopNoticeMessenger *host = context ? widgets::TopNoticeMessenger::maybeOf(context) : nullptr)
        host->showNotice({.text = text, .duration = 4s});
}

// Used by the box, which keeps the sheet open. The full profile link is copied, although the box
// displays the short form.
void copyLink(QWidget *context, const QString &username)
{
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(Links::profile(username));
    notice(context, QStringLiteral("Link copied"));
}

// Pops the sheet that holds `content`, if it is still shown.
void closeSheet(QWidget *content)
{
    if (ui::Navigator *navigator = ui::Navigator::of(content))
        if (ui::Route *route = navigator->routeOf(content))
            route->pop();
}

} // namespace

// The returned widget has no parent yet, so the caller has to hand it to an owner. The child
// widgets come under it through the layouts.
QWidget *linkSheetContent(QWidget *context, const LinkSheetOptions &sheet)
{
    // The screen can be destroyed while the sheet is up. The pointer then reads as null: copying
    // still works and the notice is skipped.
    QPointer<QWidget> from(context);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(24, 8, 24, 24);
    column->setSpacing(12);

    auto *avatar = new widgets::Avatar(sheet.name, sheet.photoUrl, 34);
    if (sheet.icon)
        avatar->setIcon(*sheet.icon);
    column->addWidget(avatar, 0, Qt::AlignHCenter);
    auto *name = new ui::Text(sheet.name, ui::Text::Role::titleLarge);
    name->setAlignment(Qt::AlignHCenter);
    column->addWidget(name);
    auto *explanation = new ui::Text(sheet.explanation, ui::Text::Role::bodyMedium);
    explanation->setMaxLines(0);
    explanation->setAlignment(Qt::AlignHCenter);
    explanation->setColorRole(&theme::ColorScheme::onSurfaceVariant);
    column->addWidget(explanation);

    auto *box = new ui::Surface;
    box->setObjectName(QStringLiteral("link-copy-box"));
    box->setShape(ui::Surface::Shape::rounded, 12);
    auto *boxRow = new QHBoxLayout(box);
    boxRow->setContentsMargins(16, 12, 16, 12);
    boxRow->setSpacing(12);
    auto *linkIcon = new ui::Icon(QStringLiteral("link"), 20);
    linkIcon->setColorRole(&theme::ColorScheme::primary);
    boxRow->addWidget(linkIcon);
    auto *shortLink = new ui::Text(Links::shortProfile(sheet.username), ui::Text::Role::bodyLarge);
    shortLink->setColorRole(&theme::ColorScheme::primary);
    boxRow->addWidget(shortLink, 1);
    boxRow->addWidget(new ui::Icon(QStringLiteral("content_copy"), 20));
    column->addWidget(box);
    // A copy, because `sheet` is a reference that need not outlive this call.
    const QString username = sheet.username;
    // With `content` as the context object the connection ends when the content is destroyed, so
    // no click reaches a dead sheet.
    QObject::connect(box, &ui::Control::clicked, content, [from, username] { copyLink(from, username); });

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    auto *copy = new ui::Button(ui::Button::Kind::Outlined, QStringLiteral("Copy link"));
    copy->setObjectName(QStringLiteral("link-copy"));
    copy->setIcon(QStringLiteral("content_copy"));
    copy->setMinimumHeight(48);
    auto *share = new ui::Button(ui::Button::Kind::Filled, QStringLiteral("Share"));
    share->setObjectName(QStringLiteral("link-share"));
    share->setIcon(QStringLiteral("share"));
    share->setMinimumHeight(48);
    buttons->addWidget(copy, 1);
    buttons->addWidget(share, 1);
    column->addLayout(buttons);

    QObject::connect(copy, &ui::Control::clicked, content, [from, username, content] {
        if (QClipboard *clipboard = QGuiApplication::clipboard())
            clipboard->setText(Links::profile(username));
        closeSheet(content);
        notice(from, QStringLiteral("Link copied"));
    });
    const QString shareText = sheet.shareText;
    QObject::connect(share, &ui::Control::clicked, content, [from, shareText, content] {
        closeSheet(content);
        // The desktop copies the text instead of sharing it, and says so.
        if (shareLayer().share(shareText) == ShareLayer::Outcome::copied)
            notice(from, QStringLiteral("Copied to the clipboard"));
    });
    return content;
}

// The options come by value so that they live in the coroutine's own frame and not in a caller's
// temporary.
QCoro::Task<> showLinkSheet(QWidget *context, LinkSheetOptions sheet)
{
    ui::Navigator *navigator = context ? ui::Navigator::of(context) : nullptr;
    if (!navigator)
        co_return;
    // Kept as a named local so that it stays alive in the coroutine's frame while the await is
    // suspended.
    ui::RouteResult result = ui::showBottomSheet(*navigator, linkSheetContent(context, sheet));
    co_await result;
}

} // namespace quillmar::text
