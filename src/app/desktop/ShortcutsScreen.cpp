/*
 * Builds the keyboard shortcuts help page: a fixed title bar above a scrolling column of cards,
 * filled from one static table of strings. The constructor walks the table and makes a card per
 * section and a row per shortcut. Nothing here binds a key, so editing the table changes only what
 * is shown. Rows paint their own text, and one width calculation serves both measuring and
 * painting, so the height a row asks for suits the text drawn in it.
 */
#include "desktop/ShortcutsScreen.h"

#include "desktop/CompactPage.h"
#include "theme/TextRoles.h"
#include "theme/Theme.h"
#include "ui/Bars.h"
#include "ui/Look.h"
#include "ui/Paint.h"
#include "ui/Route.h"
#include "ui/ScrollPage.h"
#include "widgets/Opening.h"
#include "widgets/SectionCard.h"

#include <QPainter>
#include <QVBoxLayout>

namespace quillmar::desktop {

namespace {

// One row: the description taking the free width, the keys at the end.
class ShortcutRow : public QWidget {
public:
    explicit ShortcutRow(Shortcut shortcut) : m_shortcut(std::move(shortcut))
    {
        // Built from the member because the parameter has already been moved from. Painted text is
        // not exposed to assistive tools by itself, so the name carries both parts, as in "Search
        // in the open chat: Ctrl+F".
        setAccessibleName(m_shortcut.description + QStringLiteral(": ") + m_shortcut.keys);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    }
    const Shortcut &shortcut() const { return m_shortcut; }

    // The size policy carries no height-for-width flag and the row has no layout of its own, so
    // without this override a parent layout would not ask for heightForWidth.
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        const QRectF words = descriptionRect(width);
        const double text = ui::textSize(description(), m_shortcut.description, words.width(), 0).height();
        // Rounded up before the padding is added, so no fraction of a line is lost: a taller text
        // of 35.2 pixels gives 36 + 22 = 58.
        return int(std::ceil(std::max(text, ui::textSize(keys(), m_shortcut.keys).height()))) + 2 * kPadY;
    }
    QSize sizeHint() const override { return {400, heightForWidth(400)}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const QRectF words = descriptionRect(width());
        ui::drawText(painter, words, description(), m_shortcut.description, Qt::AlignLeft | Qt::AlignVCenter, 0);
        // Starts one gap after the description and ends at the right padding. In a row 400 wide
        // with keys 100 wide, the description spans 16 to 268, so this begins at 284 and is 100
        // wide.
        ui::drawText(painter, QRectF(words.right() + kGap, 0, width() - kPadX - words.right() - kGap, height()), keys(),
                     m_shortcut.keys, Qt::AlignRight | Qt::AlignVCenter);
    }

private:
    static constexpr int kPadX = 16;
    static constexpr int kPadY = 11;
    static constexpr int kGap = 16;

    // Both styles are put together on each call from the current look and scheme; a stored copy
    // would keep the old colours after a theme change.
    theme::TextStyle description() const
    {
        return theme::TextRoles::entry(ui::lookOf(this).textTheme).withColor(ui::schemeOf(this).onSurface);
    }
    theme::TextStyle keys() const
    {
        return theme::TextRoles::caption(ui::lookOf(this).textTheme).withWeight(500).withColor(ui::schemeOf(this).primary);
    }
    // The keys are measured first and the description gets the rest, 400 - 32 - 16 - 100 = 252 for
    // keys 100 wide. The floor of 40 keeps the width positive when long keys fill a narrow row.
    // The width is a parameter because heightForWidth asks about widths the row does not have yet.
    QRectF descriptionRect(int width) const
    {
        const double keysWidth = std::ceil(ui::textSize(keys(), m_shortcut.keys).width());
        return QRectF(kPadX, 0, std::max(40.0, width - 2 * kPadX - kGap - keysWidth), height());
    }

    Shortcut m_shortcut;
};

// The page's title bar, on the settings background like the page under it.
class TitleBar : public QWidget {
public:
    explicit TitleBar(QString title) : m_title(std::move(title))
    {
        setObjectName(QStringLiteral("shortcuts-title"));
        setAccessibleName(m_title);
        setFixedHeight(ui::AppBar::barHeight);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), widgets::settingsBackground(this));
        // Inset by 16 on both sides, hence the 32, which matches the side margins of the page
        // below.
        ui::drawText(painter, QRectF(16, 0, width() - 32, height()), ui::lookOf(this).appBar.title, m_title,
                     Qt::AlignLeft | Qt::AlignVCenter, 1, ui::schemeOf(this).onSurface);
    }

private:
    QString m_title;
};

} // namespace

// Built on the first call and kept until the program ends, so the returned reference stays valid.
// In each row the keys come first and the description second; both are plain strings, so a swapped
// pair would still compile.
const QList<ShortcutSection> &ShortcutsScreen::sections()
{
    static const QList<ShortcutSection> all{
        {QStringLiteral("Chats"),
         {
             {QStringLiteral("Ctrl+F"), QStringLiteral("Search in the open chat")},
             {QStringLiteral("Ctrl+K"), QStringLiteral("Search chats, people and channels")},
             {QStringLiteral("Alt+\u2193   Ctrl+Tab   Ctrl+Page Down"), QStringLiteral("Next chat")},
             {QStringLiteral("Alt+\u2191   Ctrl+Shift+Tab   Ctrl+Page Up"), QStringLiteral("Previous chat")},
             {QStringLiteral("Alt+Shift+\u2193  /  Alt+Shift+\u2191"), QStringLiteral("Next / previous chat with unread messages")},
             {QStringLiteral("Ctrl+1 \u2026 Ctrl+9"), QStringLiteral("Folders on the left, top to bottom")},
             {QStringLiteral("Ctrl+0"), QStringLiteral("My Notes")},
             {QStringLiteral("Esc"), QStringLiteral("Close the chat (or the search)")},
         }},
        {QStringLiteral("Writing"),
         {
             {QStringLiteral("Enter"), QStringLiteral("Send")},
             {QStringLiteral("Shift+Enter"), QStringLiteral("New line")},
             {QStringLiteral("\u2191 in an empty box"), QStringLiteral("Edit your last message")},
             {QStringLiteral("Ctrl+\u2191  /  Ctrl+\u2193"), QStringLiteral("Reply to an older / newer message")},
             {QStringLiteral("Esc"), QStringLiteral("Stop replying or editing")},
             {QStringLiteral("Ctrl+V"), QStringLiteral("Paste text, a picture or files")},
             {QStringLiteral("Ctrl+B   Ctrl+I   Ctrl+U"), QStringLiteral("Bold, italic, underline")},
             {QStringLiteral("Ctrl+Shift+X"), QStringLiteral("Strikethrough")},
             {QStringLiteral("Ctrl+Shift+M"), QStringLiteral("Code")},
             {QStringLiteral("Ctrl+Shift+P"), QStringLiteral("Spoiler")},
             {QStringLiteral("Ctrl+Shift+."), QStringLiteral("Quote the selected lines")},
             {QStringLiteral("Ctrl+K"), QStringLiteral("Link the selected words")},
         }},
        {QStringLiteral("Messages"),
         {
             {QStringLiteral("Right click"), QStringLiteral("Everything you can do with a message, a chat or a person")},
             {QStringLiteral("Page Up  /  Page Down"), QStringLiteral("Scroll the chat")},
             {QStringLiteral("Ctrl+End"), QStringLiteral("Go to the newest message")},
             {QStringLiteral("Ctrl+C"), QStringLiteral("Copy the selected messages")},
             {QStringLiteral("Delete"), QStringLiteral("Delete the selected messages")},
             {QStringLiteral("Esc"), QStringLiteral("Clear the selection")},
         }},
        {QStringLiteral("Quillmar"),
         {
             {QStringLiteral("Ctrl+N"), QStringLiteral("Find people")},
             {QStringLiteral("Ctrl+,"), QStringLiteral("Settings")},
             {QStringLiteral("Ctrl+/   F1"), QStringLiteral("This list")},
             {QStringLiteral("Ctrl+Shift+L"), QStringLiteral("Night mode on or off")},
             {QStringLiteral("Ctrl+M"), QStringLiteral("Minimize the window")},
             {QStringLiteral("Ctrl+Q"), QStringLiteral("Quit Quillmar")},
         }},
    };
    return all;
}

ShortcutsScreen::ShortcutsScreen(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("shortcuts"));
    ui::followTheme(this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new TitleBar(QStringLiteral("Keyboard shortcuts")));
    auto *page = new ui::ScrollPage;
    page->setPageMargins(QMarginsF(16, 0, 16, 24));
    for (const ShortcutSection &section : sections()) {
        widgets::SectionCardOptions options;
        options.title = section.title;
        for (const Shortcut &row : section.rows)
            options.children.append(new ShortcutRow(row));
        page->addSection(new widgets::SectionCard(std::move(options)));
    }
    // The stretch gives the page all the height left under the fixed-height bar.
    column->addWidget(page, 1);
}

void ShortcutsScreen::paintEvent(QPaintEvent *)
{
    // The page and its title bar share the settings background.
    QPainter(this).fillRect(rect(), widgets::settingsBackground(this));
}

// Each call builds a new screen, so nothing, such as a scroll position, carries over from an
// earlier showing.
ui::RouteResult showShortcuts(QWidget *context)
{
    return openCompact(context, new ShortcutsScreen, 560);
}

} // namespace quillmar::desktop
