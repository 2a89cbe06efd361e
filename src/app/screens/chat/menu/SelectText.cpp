/*
 * Shows a text in a bottom sheet where parts of it can be selected or all of it copied.
 * showSelectText builds a title row and a read-only field whose height is estimated from the text,
 * then waits for the sheet; "Copy all" fills the clipboard and closes the sheet's route. The
 * field's height limit and the sheet's own limit both rest on 0.75 of the height, so they need to
 * change together.
 */
#include "screens/chat/menu/SelectText.h"

#include "theme/Theme.h"
#include "ui/BottomSheet.h"
#include "ui/Button.h"
#include "ui/Navigator.h"
#include "ui/Route.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace quillmar::chat {

QCoro::Task<> showSelectText(QWidget *context, QString text)
{
    ui::Navigator *navigator = context ? ui::Navigator::of(context) : nullptr;
    if (!navigator)
        co_return;
    const theme::Theme &theme = theme::CurrentTheme::instance().theme();
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("select-text-sheet"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(20, 0, 12, 24);
    column->setSpacing(4);
    auto *top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 6);
    auto *title = new QLabel(QStringLiteral("Select text"));
    title->setTextFormat(Qt::PlainText);
    QFont titleFont = title->font();
    titleFont.setPixelSize(20);
    titleFont.setWeight(QFont::Bold);
    title->setFont(titleFont);
    top->addWidget(title, 1);
    auto *copyAll = new ui::Button(ui::Button::Kind::Text, QStringLiteral("Copy all"));
    copyAll->setIcon(QStringLiteral("content_copy"));
    top->addWidget(copyAll);
    column->addLayout(top);
    // Plain text, never rich: the message's own words, selectable with the usual menu.
    auto *field = new QPlainTextEdit;
    field->setObjectName(QStringLiteral("select-text"));
    field->setReadOnly(true);
    // Set after setReadOnly, which chooses interaction flags of its own and would replace these.
    field->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    field->setFrameShape(QFrame::NoFrame);
    field->setPlainText(text);
    QFont body = field->font();
    body.setPixelSize(17);
    field->setFont(body);
    QPalette palette = field->palette();
    palette.setColor(QPalette::Text, theme.scheme.onSurface);
    // A transparent base lets the sheet's colour show behind the text.
    palette.setColor(QPalette::Base, Qt::transparent);
    field->setPalette(palette);
    // A rough guess: one line per break, one more, and another for every 40 characters. Seventy
    // characters with two breaks count as 4 lines, giving 95 + 12 = 107 px.
    const int lines = int(text.count(QLatin1Char('\n'))) + 1 + int(text.size() / 40);
    // At least 60 px, and at most 520 in a navigator 800 high; longer text scrolls inside the
    // field. The 80 px taken off leave room for the title row and margins.
    field->setFixedHeight(std::min(int(navigator->height() * 0.75) - 80, std::max(60, int(lines * 17 * 1.4) + 12)));
    column->addWidget(field);
    QPointer<QWidget> holder(content);
    // The text is captured by value because the click comes later. The clipboard is filled before
    // the route is looked up, so copying works even when there is nothing to close.
    QObject::connect(copyAll, &ui::Control::clicked, content, [holder, text] {
        QGuiApplication::clipboard()->setText(text);
        if (!holder)
            return;
        if (auto *nav = ui::Navigator::of(holder))
            if (auto *route = nav->routeOf(holder))
                route->pop();
    });
    ui::SheetOptions options;
    options.maxHeightFraction = 0.75;
    co_await ui::showBottomSheet(*navigator, content, options);
}

} // namespace quillmar::chat
