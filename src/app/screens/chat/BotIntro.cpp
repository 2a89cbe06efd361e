#include "screens/chat/BotIntro.h"

#include "screens/text/LinkedText.h"

#include "theme/TextRoles.h"
#include "theme/Theme.h"
#include "ui/Paint.h"
#include "ui/Progress.h"
#include "ui/ScrollArea.h"
#include "widgets/Avatar.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace quillmar::chat {

namespace {

constexpr double kCardMax = 380;
constexpr double kSide = 20;
constexpr int kShown = 4;

const theme::Theme &current()
{
    return theme::CurrentTheme::instance().theme();
}

theme::TextStyle nameStyle()
{
    return current().textTheme.titleLarge.withWeight(700);
}

theme::TextStyle aboutStyle()
{
    return theme::TextRoles::buttonLabel(theme::CurrentTheme::instance().theme().textTheme).withWeight(400).withLineHeight(1.4).withColor(current().scheme.onSurfaceVariant);
}

theme::TextStyle tagStyle()
{
    return theme::TextRoles::overline(theme::CurrentTheme::instance().theme().textTheme).withLetterSpacing(0.6).withColor(current().scheme.primary);
}

} // namespace

BotIntroParts botIntroParts(const BotIntroInputs &in)
{
    BotIntroParts parts;
    parts.tagLine = QStringLiteral("BOT");
    if (in.username && !in.username->isEmpty())
        parts.tagLine += QStringLiteral(" @") + *in.username;
    parts.spinner = in.loading && in.about.isEmpty();
    if (!parts.spinner)
        parts.about = in.about.isEmpty()
            ? QStringLiteral("Press Start below and ") + in.name + QStringLiteral(" will tell you what it does.")
            : in.about;
    for (int i = 0; i < std::min<int>(kShown, int(in.commands.size())); ++i)
        parts.commandRows << QStringLiteral("/") + in.commands[i].command;
    if (in.commands.size() > kShown)
        parts.more = QStringLiteral("and ") + QString::number(in.commands.size() - kShown)
            + QStringLiteral(" more in the menu");
    return parts;
}

class BotIntroCard : public QWidget {
public:
    BotIntroCard(PhotoLoader *photos, QWidget *parent) : QWidget(parent), m_photos(photos)
    {
        setObjectName(QStringLiteral("bot-intro-card"));
        m_spinner = new ui::Progress(ui::Progress::Shape::Circular, this);
        m_spinner->hide();
    }

    void setInputs(const BotIntroInputs &inputs)
    {
        if (m_avatar && inputs.name == m_in.name && inputs.photoUrl == m_in.photoUrl && inputs == m_in)
            return;
        if (!m_avatar || inputs.name != m_in.name || inputs.photoUrl != m_in.photoUrl) {
            delete m_avatar;
            auto *avatar = new widgets::Avatar(inputs.name, inputs.photoUrl, 38, this);
            if (m_photos)
                avatar->setPhotos(m_photos);
            avatar->show();
            m_avatar = avatar;
        }
        m_in = inputs;
        setAccessibleName(m_in.name);
        m_about.reset();
        relayout();
    }

    std::function<void(const QString &link)> onLink;
    std::optional<QString> linkAt(QPoint pos) const
    {
        return m_about ? m_about->linkAt(QPointF(pos) - m_aboutAt) : std::nullopt;
    }

    // The "about" text as laid out to `inner`, made on first use.
    text::LinkedText &about(double inner) const
    {
        if (!m_about)
            m_about = std::make_unique<text::LinkedText>(botIntroParts(m_in).about, aboutStyle(),
                                                         theme::linkColorOf(current()));
        m_about->layout(inner);
        return *m_about;
    }
    const BotIntroInputs &inputs() const { return m_in; }
    void setTop(int top)
    {
        if (top == m_top)
            return;
        m_top = top;
        relayout();
    }

    // The card's height at the card width `w`.
    double heightFor(double w) const
    {
        const BotIntroParts parts = botIntroParts(m_in);
        const double inner = w - 2 * kSide;
        double y = 24 + 76 + 12 + 28 + 4 + 20 + 16;
        if (parts.spinner)
            y += 22 + 16;
        else
            y += 22 + 6 + about(inner).height();
        if (!parts.commandRows.isEmpty())
            y += 16 + 1 + 12 + parts.commandRows.size() * 28.0 + (parts.more.isEmpty() ? 0 : 6 + 18);
        return y + 20;
    }

    void relayout()
    {
        const double w = std::min<double>(kCardMax, std::max(0, width() - 56));
        const double left = (width() - w) / 2;
        if (m_avatar)
            m_avatar->setGeometry(int(left + w / 2 - 38), m_top + 24, 76, 76);
        const BotIntroParts parts = botIntroParts(m_in);
        m_spinner->setVisible(parts.spinner);
        if (parts.spinner)
            m_spinner->setGeometry(int(left + w / 2 - 11), int(m_top + 24 + 76 + 12 + 28 + 4 + 20 + 16 + 8), 22, 22);
        update();
    }

protected:
    void resizeEvent(QResizeEvent *) override { relayout(); }

    void paintEvent(QPaintEvent *) override
    {
        const theme::Theme &theme = current();
        const BotIntroParts parts = botIntroParts(m_in);
        const double w = std::min<double>(kCardMax, std::max(0, width() - 56));
        const double left = (width() - w) / 2;
        const double inner = w - 2 * kSide;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(0, m_top);
        painter.setPen(Qt::NoPen);
        painter.setBrush(theme.scheme.surfaceContainerHigh);
        painter.drawRoundedRect(QRectF(left, 0, w, heightFor(w)), 24, 24);
        const double x = left + kSide;
        double y = 24 + 76 + 12;
        // The name, with the badge after it when verified; the row only as wide as its content.
        const double badge = m_in.verified ? 6 + 20 : 0;
        const double nameWidth = std::min(inner - badge, std::ceil(ui::textSize(nameStyle(), m_in.name).width()));
        const double rowLeft = left + (w - nameWidth - badge) / 2;
        ui::drawText(painter, QRectF(rowLeft, y, nameWidth, 28), nameStyle().withColor(theme.scheme.onSurface), m_in.name);
        if (m_in.verified)
            ui::drawIcon(painter, QRectF(rowLeft + nameWidth + 6, y + 4, 20, 20), QStringLiteral("verified"),
                         theme.scheme.primary, 20);
        y += 28 + 4;
        // The tag and the user name.
        const double tagWidth = ui::textSize(tagStyle(), QStringLiteral("BOT")).width() + 14;
        const QString handle = m_in.username && !m_in.username->isEmpty() ? QStringLiteral("@") + *m_in.username : QString();
        const theme::TextStyle handleStyle = theme::CurrentTheme::instance().theme().textTheme.bodyMedium.withColor(theme.scheme.onSurfaceVariant);
        const double handleWidth = handle.isEmpty() ? 0 : std::min(inner - tagWidth - 8, ui::textSize(handleStyle, handle).width() + 1);
        const double tagLeft = left + (w - tagWidth - (handle.isEmpty() ? 0 : 8 + handleWidth)) / 2;
        QColor tagFill = theme.scheme.primary;
        tagFill.setAlphaF(0.14);
        painter.setBrush(tagFill);
        painter.drawRoundedRect(QRectF(tagLeft, y + 2, tagWidth, 16), 6, 6);
        ui::drawText(painter, QRectF(tagLeft, y + 2, tagWidth, 16), tagStyle(), QStringLiteral("BOT"), Qt::AlignCenter);
        if (!handle.isEmpty())
            ui::drawText(painter, QRectF(tagLeft + tagWidth + 8, y, handleWidth, 20), handleStyle, handle);
        y += 20 + 16;
        if (parts.spinner) {
            y += 22 + 16;
        } else {
            ui::drawText(painter, QRectF(x, y, inner, 22),
                         theme.textTheme.titleSmall.withWeight(700).withColor(theme.scheme.onSurface),
                         QStringLiteral("What can this bot do?"));
            y += 22 + 6;
            text::LinkedText &linked = about(inner);
            m_aboutAt = QPointF(x, y);
            linked.paint(painter, m_aboutAt);
            y += linked.height();
        }
        if (parts.commandRows.isEmpty())
            return;
        y += 16;
        QColor line = theme.scheme.outlineVariant;
        line.setAlphaF(0.6);
        painter.fillRect(QRectF(x, y, inner, 1), line);
        y += 1 + 12;
        const QColor primary = theme.scheme.primary;
        QColor faded = primary;
        faded.setAlphaF(0.6);
        const theme::TextStyle command = theme::CurrentTheme::instance().theme().textTheme.bodyMedium.withWeight(600);
        const double slash = ui::textSize(command, QStringLiteral("/")).width();
        const theme::TextStyle description =
            theme::TextRoles::strongCaption(theme::CurrentTheme::instance().theme().textTheme).withWeight(400).withColor(theme.scheme.onSurfaceVariant);
        for (int i = 0; i < parts.commandRows.size(); ++i) {
            const BotCommandInfo &info = m_in.commands[i];
            const double nameW = std::min(130.0, slash + ui::textSize(command, info.command).width() + 1);
            ui::drawText(painter, QRectF(x, y + 4, slash + 1, 20), command.withColor(faded), QStringLiteral("/"));
            ui::drawText(painter, QRectF(x + slash, y + 4, nameW - slash, 20), command.withColor(primary), info.command);
            ui::drawText(painter, QRectF(x + nameW + 10, y + 4, inner - nameW - 10, 20), description, info.description);
            y += 28;
        }
        if (!parts.more.isEmpty())
            ui::drawText(painter, QRectF(x, y + 6, inner, 18),
                         theme::TextRoles::hint(theme::CurrentTheme::instance().theme().textTheme).withColor(theme.scheme.outline), parts.more);
    }

    // A tap on a link of the "about" text.
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() != Qt::LeftButton || !m_about || !onLink)
            return QWidget::mouseReleaseEvent(event);
        if (const std::optional<QString> link = m_about->linkAt(event->position() - m_aboutAt))
            onLink(*link);
    }

private:
    PhotoLoader *m_photos;
    BotIntroInputs m_in;
    QWidget *m_avatar = nullptr;
    ui::Progress *m_spinner;
    int m_top = 24;
    mutable std::unique_ptr<text::LinkedText> m_about;
    QPointF m_aboutAt;
};

BotIntro::BotIntro(PhotoLoader *photos, QWidget *parent) : ui::ScrollArea(parent)
{
    setObjectName(QStringLiteral("bot-intro"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    m_card = new BotIntroCard(photos, nullptr);
    m_card->setAutoFillBackground(false);
    setWidget(m_card);
    setWidgetResizable(false);
    m_card->setAutoFillBackground(false);
}

void BotIntro::setInputs(const BotIntroInputs &inputs)
{
    m_card->setInputs(inputs);
    resizeEvent(nullptr);
}

void BotIntro::setOnLink(std::function<void(const QString &link)> onLink)
{
    m_card->onLink = std::move(onLink);
}

std::optional<QString> BotIntro::linkAt(QPoint cardPos) const
{
    return m_card->linkAt(cardPos);
}

const BotIntroInputs &BotIntro::inputs() const
{
    return m_card->inputs();
}

QWidget &BotIntro::card() const
{
    return *m_card;
}

void BotIntro::resizeEvent(QResizeEvent *event)
{
    if (event)
        ui::ScrollArea::resizeEvent(event);
    // Centred in the space, 28 at the sides and 24 above and below; scrolling when taller.
    const int full = viewport()->width();
    const double w = std::min<double>(kCardMax, std::max(0, full - 56));
    const int h = int(std::ceil(m_card->heightFor(w)));
    const int top = std::max(24, (viewport()->height() - h) / 2);
    m_card->setTop(top);
    m_card->resize(full, std::max(viewport()->height(), top + h + 24));
}

void paintBotStartButton(QPainter &painter, const QRect &rect, bool restart, double overlay)
{
    const theme::Theme &theme = current();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect, theme.scheme.surface);
    painter.fillRect(QRect(rect.left(), rect.top(), rect.width(), 1), QColor(0, 0, 0, 20)); // elevation 2
    const QRectF button = QRectF(rect).adjusted(12, 10, -12, -10);
    QPainterPath shape;
    shape.addRoundedRect(button, 16, 16);
    painter.fillPath(shape, theme.scheme.primary);
    if (overlay > 0) {
        QColor ink = theme.scheme.onPrimary;
        ink.setAlphaF(overlay);
        painter.fillPath(shape, ink);
    }
    const QString label = restart ? QStringLiteral("Restart") : QStringLiteral("Start");
    const theme::TextStyle style = theme::TextRoles::largeLabel(theme.textTheme).withLetterSpacing(0.4)
                                       .withColor(theme.scheme.onPrimary);
    const double text = ui::textSize(style, label).width() + 1;
    const double left = button.center().x() - (22 + 8 + text) / 2;
    ui::drawIcon(painter, QRectF(left, button.center().y() - 11, 22, 22),
                 restart ? QStringLiteral("restart_alt") : QStringLiteral("play_arrow"), theme.scheme.onPrimary, 22);
    ui::drawText(painter, QRectF(left + 30, button.top(), text, button.height()), style, label);
    painter.restore();
}

} // namespace quillmar::chat
