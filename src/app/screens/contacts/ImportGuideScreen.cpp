/*
 * Builds a fixed page of numbered instructions for exporting a WhatsApp chat and handing it to
 * this app. steps() supplies the wording as pairs of a title and a line, with the last pair chosen
 * by platform, and the constructor turns each pair into a row: a painted number beside two
 * paragraphs. A note on who can receive imported messages closes the page. The widgets are all
 * made in the constructor, and no later call changes them.
 */
#include "screens/contacts/ImportGuideScreen.h"

#include "platform/Platform.h"
#include "ui/Bars.h"
#include "ui/Button.h"
#include "ui/Look.h"
#include "ui/Navigator.h"
#include "ui/Paint.h"
#include "ui/ScrollPage.h"
#include "ui/Text.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace quillmar {

namespace {

// The step's number in a filled circle.
class StepNumber : public QWidget {
public:
    explicit StepNumber(int n) : m_n(n) { setFixedSize(32, 32); }

protected:
    // Draws the circle first and the number over it, both centred on the same 32 by 32 rect. The
    // brush fills the circle without an outline; the pen is then set to onPrimary, as text is
    // drawn with the pen and would not show under NoPen.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const theme::ColorScheme &scheme = ui::schemeOf(this);
        painter.setPen(Qt::NoPen);
        painter.setBrush(scheme.primary);
        painter.drawEllipse(rect());
        painter.setPen(scheme.onPrimary);
        QFont font = painter.font();
        font.setBold(true);
        painter.setFont(font);
        painter.drawText(rect(), Qt::AlignCenter, QString::number(m_n));
    }

private:
    int m_n;
};

ui::Text *paragraph(const QString &text, ui::Text::Role role)
{
    auto *label = new ui::Text(text, role);
    label->setMaxLines(0);
    // Its height is asked at this width, so a long text asks for its lines in the page's column.
    label->setPreferredWidth(320);
    return label;
}

} // namespace

// The first three steps are the same everywhere and isDesktop() picks the fourth at run time, so a
// caller gets four pairs on either platform. The order matters: the screen numbers the steps by
// their place in the list.
QList<std::pair<QString, QString>> ImportGuideScreen::steps()
{
    QList<std::pair<QString, QString>> out{
        {QStringLiteral("Open the chat in WhatsApp"), QStringLiteral("A chat with one person, or a group.")},
        {QStringLiteral("Tap the three dots › More › Export chat"),
         QStringLiteral("On iPhone: tap the name at the top, then Export chat.")},
        {QStringLiteral("Choose \"Include media\" or \"Without media\""),
         QStringLiteral("With media, photos, videos and files come too. It takes longer.")},
    };
    // The desktop has no share sheet: the export is opened with the program or dropped on it.
    if (isDesktop())
        out.append({QStringLiteral("Open the export with Quillmar"),
                    QStringLiteral("Copy it to this computer, then open it with Quillmar or drop it on its window.")});
    else
        out.append({QStringLiteral("Choose Quillmar from the list of apps"),
                    QStringLiteral("Quillmar opens and asks where the chat should go.")});
    return out;
}

ImportGuideScreen::ImportGuideScreen(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("import-guide"));
    ui::followTheme(this);
    auto *bar = new ui::AppBar(QStringLiteral("Bring chats from WhatsApp"));
    bar->setBackLeaving(this);
    auto *page = new ui::ScrollPage;
    page->setPageMargins(QMarginsF(16, 16, 16, 16));
    page->addSection(paragraph(QStringLiteral("Your old chats can come with you, one chat at a time. Messages keep "
                                              "their dates and who wrote them."),
                               ui::Text::Role::bodyLarge));
    int n = 0;
    for (const auto &[title, line] : steps()) {
        auto *step = new QWidget;
        auto *row = new QHBoxLayout(step);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(16);
        // The counter goes up before use, so the first circle reads 1. Top alignment keeps the
        // number beside the title when the line below it wraps.
        row->addWidget(new StepNumber(++n), 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(paragraph(title, ui::Text::Role::titleMedium));
        auto *below = paragraph(line, ui::Text::Role::bodyMedium);
        below->setColorRole(&theme::ColorScheme::onSurfaceVariant);
        texts->addWidget(below);
        // The stretch of 1 gives the texts the width left over by the fixed circle.
        row->addLayout(texts, 1);
        page->addSection(step);
    }
    auto *note = paragraph(QStringLiteral("In a chat with one person, you both see the messages that came in, each "
                                          "marked \"imported\". They can come into that chat once the person has you "
                                          "in their contacts or has written to you here."),
                           ui::Text::Role::bodyMedium);
    note->setColorRole(&theme::ColorScheme::onSurfaceVariant);
    page->addSection(note, {}, ui::Gap::wide);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The bar stays outside the scrolling page, so the way back is in reach however far the steps
    // are scrolled.
    column->addWidget(bar);
    column->addWidget(page, 1);
}

void ImportGuideScreen::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), ui::schemeOf(this).surface);
}

} // namespace quillmar
