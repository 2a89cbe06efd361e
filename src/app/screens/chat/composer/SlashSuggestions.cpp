/*
 * Offers a bot's commands in two lists and reports which was picked and whether to send it or
 * write it. Both lists are built of CommandRow widgets, which signal only the action; the list's
 * connection adds the command the row was made for. SlashSuggestions follows the typed query and
 * hides itself when nothing matches. BotMenu has its own search and is run by showBotMenu, a
 * coroutine that returns the pick after its sheet has closed. The pills are plain buttons that
 * shrink to their icon when they have no label.
 */
#include "screens/chat/composer/SlashSuggestions.h"

#include "screens/chat/composer/PanelColumn.h"
#include "theme/Palettes.h"
#include "theme/TextRoles.h"
#include "theme/Theme.h"
#include "ui/Accessible.h"
#include "ui/BottomSheet.h"
#include "ui/Button.h"
#include "ui/Layouts.h"
#include "ui/Menu.h"
#include "ui/Navigator.h"
#include "ui/Paint.h"
#include "ui/ScrollArea.h"
#include "ui/TextField.h"
#include "ui/Tooltip.h"
#include "widgets/Avatar.h"

#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace quillmar::chat {

namespace {

const theme::Theme &current()
{
    return theme::CurrentTheme::instance().theme();
}

bool darkTheme()
{
    return theme::CurrentTheme::instance().brightness() == Brightness::Dark;
}

// "/" at 60 % before the command, the whole in the primary colour, weight 600, one line.
void drawCommandName(QPainter &painter, const QRectF &rect, const QString &command, double size)
{
    const QColor primary = current().scheme.primary;
    QColor faded = primary;
    faded.setAlphaF(0.6);
    const theme::TextStyle style = theme::TextRoles::fitted(theme::TextRoles::buttonLabel(theme::CurrentTheme::instance().theme().textTheme), size);
    // Measured in the same style as the text, so the command starts right where the slash ends.
    // The extra 1 in the slash's box guards against its being cut by rounding.
    const double slash = ui::textSize(style, QStringLiteral("/")).width();
    ui::drawText(painter, QRectF(rect.left(), rect.top(), slash + 1, rect.height()), style.withColor(faded),
                 QStringLiteral("/"));
    ui::drawText(painter, rect.adjusted(slash, 0, 0, 0), style.withColor(primary), command);
}

} // namespace

QString toString(BotCommandAction action)
{
    // Whatever is not send comes out as write, so a further action would need its own case here.
    return action == BotCommandAction::send ? QStringLiteral("BotCommandAction.send")
                                            : QStringLiteral("BotCommandAction.write");
}

// ---- CommandRow ----------------------------------------------------------------------------------

CommandRow::CommandRow(BotCommandChoice choice, bool showBot, bool compact, PhotoLoader *photos, QWidget *parent)
    : QWidget(parent), m_choice(std::move(choice)), m_showBot(showBot), m_compact(compact)
{
    setObjectName(QStringLiteral("command-") + m_choice.command);
    setAccessibleName(QStringLiteral("/") + m_choice.command);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    if (m_showBot) {
        auto *avatar = new widgets::Avatar(m_choice.displayName, m_choice.photoUrl, 15, this);
        if (photos)
            avatar->setPhotos(photos);
        // Lets a press on the avatar reach the row, which does the press and hold handling itself.
        avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_avatar = avatar;
    }
    m_write = new ui::IconButton(QStringLiteral("north_west"), QStringLiteral("Write it in the message box"), this);
    ui::Tooltip::attach(m_write, QStringLiteral("Write it in the message box"));
    m_write->setObjectName(QStringLiteral("command-write"));
    connect(m_write, &ui::Control::clicked, this, [this] { emit picked(BotCommandAction::write); });
    // A long press writes, as the arrow does.
    m_hold = new QTimer(this);
    m_hold->setSingleShot(true);
    // Half a second. The timer is started by a left press and stopped by its release, so it fires
    // only while the button is held.
    m_hold->setInterval(500);
    connect(m_hold, &QTimer::timeout, this, [this] {
        if (!m_pressed)
            return;
        // Set before the signal, so the release that ends this hold does not send the command as
        // well.
        m_longPressed = true;
        emit picked(BotCommandAction::write);
    });
}

QSize CommandRow::sizeHint() const
{
    const int vertical = m_compact ? 8 : 11;
    const bool description = !m_choice.description.isEmpty();
    const double lines = description ? 20 + 1 + 17 * (m_compact ? 1 : 2) : 20;
    return {320, int(std::ceil(std::max(34.0, lines))) + 2 * vertical};
}

void CommandRow::resizeEvent(QResizeEvent *)
{
    const int centre = height() / 2;
    if (m_avatar)
        m_avatar->setGeometry(16, centre - 15, 30, 30);
    // A 36 square, 4 from the right edge. paintEvent sets its text's right limit by the same
    // numbers, so they have to change together.
    m_write->setGeometry(width() - 4 - 36, centre - 18, 36, 36);
}

void CommandRow::paintEvent(QPaintEvent *)
{
    const theme::Theme &theme = current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_pressed || m_hovered) {
        QColor ink = theme.scheme.onSurface;
        // A press outweighs hovering, since both are usually true at once.
        ink.setAlphaF(m_pressed ? 0.10 : 0.05);
        painter.fillRect(rect(), ink);
    }
    // The avatar is 30 wide and the tile 34, so the text starts at 58 with a bot's picture and at
    // 62 with the slash tile.
    const double lead = m_showBot ? 30 : 34;
    if (!m_showBot) {
        const QRectF tile(16, height() / 2.0 - 17, 34, 34);
        QColor fill = theme.scheme.primary;
        fill.setAlphaF(0.12);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(tile, 10, 10);
        ui::drawText(painter, tile, theme::TextRoles::tileLetter(theme::CurrentTheme::instance().theme().textTheme).withColor(theme.scheme.primary),
                     QStringLiteral("/"), Qt::AlignCenter);
    }
    const double left = 16 + lead + 12;
    // Leaves out the arrow button with its 4 at the edge, and another 4 between it and the text.
    const double right = width() - 4 - 36 - 4;
    const bool description = !m_choice.description.isEmpty();
    const int descLines = m_compact ? 1 : 2;
    const theme::TextStyle descStyle =
        theme::TextRoles::strongCaption(theme::CurrentTheme::instance().theme().textTheme).withWeight(400).withLineHeight(1.25).withColor(theme.scheme.onSurfaceVariant);
    // The height the description really takes, at most descLines lines. Name and description are
    // centred as one block, so a one-line description does not leave the text sitting too high.
    const double descHeight = description ? ui::textSize(descStyle, m_choice.description, right - left, descLines).height() : 0;
    const double block = 20 + (description ? 1 + descHeight : 0);
    const double top = (height() - block) / 2;
    drawCommandName(painter, QRectF(left, top, right - left, 20), m_choice.command, 15.5);
    if (description)
        ui::drawText(painter, QRectF(left, top + 21, right - left, descHeight), descStyle, m_choice.description,
                     Qt::AlignLeft | Qt::AlignTop, descLines);
}

void CommandRow::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::RightButton) {
        // Acts on the press. Returning before m_pressed is set means that no hold starts and the
        // release does nothing more.
        emit picked(BotCommandAction::write);
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    m_pressed = true;
    m_longPressed = false;
    m_hold->start();
    update();
}

void CommandRow::mouseReleaseEvent(QMouseEvent *event)
{
    // A release counts only after a left press that began on this row.
    if (event->button() != Qt::LeftButton || !m_pressed)
        return;
    m_pressed = false;
    m_hold->stop();
    update();
    // Sliding off the row before letting go cancels the pick, and a hold has already sent its own
    // signal. This one comes last, when the row's state is settled, because a receiver may change
    // the list and retire the row.
    if (!m_longPressed && rect().contains(event->position().toPoint()))
        emit picked(BotCommandAction::send);
}

void CommandRow::enterEvent(QEnterEvent *)
{
    m_hovered = true;
    update();
}

void CommandRow::leaveEvent(QEvent *)
{
    m_hovered = false;
    update();
}

// ---- SlashSuggestions ----------------------------------------------------------------------------

QList<BotCommandChoice> SlashSuggestions::matching(const QList<BotCommandChoice> &commands, const QString &query)
{
    const QString q = query.toLower();
    // Nothing typed after the slash: all commands, in the order given.
    if (q.isEmpty())
        return commands;
    // Two passes put the better matches first and keep the given order within each group. For
    // "st", the commands list, start, stop and help come out as start, stop, list.
    QList<BotCommandChoice> out;
    for (const BotCommandChoice &choice : commands)
        if (choice.command.toLower().startsWith(q))
            out << choice;
    for (const BotCommandChoice &choice : commands) {
        const QString command = choice.command.toLower();
        // Leaves out what the first pass took, so no command is listed twice.
        if (!command.startsWith(q) && command.contains(q))
            out << choice;
    }
    return out;
}

SlashSuggestions::SlashSuggestions(PhotoLoader *photos, QWidget *parent) : QWidget(parent), m_photos(photos)
{
    setObjectName(QStringLiteral("slash-suggestions"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    const PanelColumn panel = makePanelColumn(this, QMargins(0, 6, 0, 6)); // the panel paints its own surface
    m_scroll = panel.scroll;
    m_inner = panel.inner;
    layout->addWidget(m_scroll);
    // Stays hidden until setInputs finds a match.
    hide();
}

void SlashSuggestions::setInputs(const QString &query, const QList<BotCommandChoice> &commands, bool showBot)
{
    // m_built lets the first call through even when its inputs equal the members' initial values.
    // Later calls with equal inputs keep the rows, along with any press or hold in progress on
    // them.
    if (m_built && query == m_query && commands == m_commands && showBot == m_showBot)
        return;
    m_built = true;
    m_query = query;
    m_commands = commands;
    m_showBot = showBot;
    // The old rows must be out of m_rows before the loop: it appends to the list, and both the
    // height and the visibility are taken from it.
    retireRows(m_rows);
    auto *column = static_cast<QVBoxLayout *>(m_inner->layout());
    for (const BotCommandChoice &choice : matching(commands, query)) {
        auto *row = new CommandRow(choice, showBot, true, m_photos, m_inner);
        // The choice is captured by value, because the loop's reference is gone once the list of
        // matches ends.
        connect(row, &CommandRow::picked, this, [this, choice](BotCommandAction action) { emit picked(choice, action); });
        column->addWidget(row);
        m_rows << row;
    }
    setFixedHeight(sizeHint().height());
    setVisible(!m_rows.isEmpty());
}

QSize SlashSuggestions::sizeHint() const
{
    int rows = 0;
    for (const CommandRow *row : m_rows)
        rows += row->sizeHint().height();
    // The 12 is the panel's margins, 6 above and 6 below. Three compact rows with descriptions ask
    // for 3 * 54 + 12 = 174, unless kMaxHeight is less.
    return {320, m_rows.isEmpty() ? 0 : std::min(kMaxHeight, rows + 12)};
}

void SlashSuggestions::paintEvent(QPaintEvent *)
{
    // The kit's menu card, raised on the surface: a soft line of shadow above the rounded top.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    ui::paintMenuCard(painter, QRectF(rect()),
                      {.radius = 18, .topCornersOnly = true, .fill = current().scheme.surface, .topShadow = QColor(0, 0, 0, 24)});
}

// ---- BotMenu -------------------------------------------------------------------------------------

QList<BotCommandChoice> BotMenu::filtered(const QList<BotCommandChoice> &commands, const QString &query)
{
    // "/Start" becomes "start", and a lone "/" becomes empty and so lists everything. Only the
    // first slash goes: "/a/b" leaves "a/b". Unlike matching, this search looks into descriptions
    // too and keeps the given order without ranking.
    QString q = query.trimmed().toLower();
    if (const qsizetype slash = q.indexOf(QLatin1Char('/')); slash >= 0)
        q.remove(slash, 1);
    QList<BotCommandChoice> out;
    for (const BotCommandChoice &choice : commands)
        if (q.isEmpty() || choice.command.toLower().contains(q) || choice.description.toLower().contains(q))
            out << choice;
    return out;
}

BotMenu::BotMenu(QString name, std::optional<QString> photoUrl, QList<BotCommandChoice> commands, PhotoLoader *photos,
                 QWidget *parent)
    : QWidget(parent), m_name(std::move(name)), m_commands(std::move(commands)), m_photos(photos)
{
    setObjectName(QStringLiteral("bot-menu"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *header = new QWidget(this);
    header->setFixedHeight(50);
    auto *avatar = new widgets::Avatar(m_name, photoUrl, 20, header);
    if (photos)
        avatar->setPhotos(photos);
    // Placed by hand. The header's layout holds only the two labels and keeps clear of the avatar
    // with its left margin of 16 + 40 + 12 = 68.
    avatar->setGeometry(16, 5, 40, 40);
    auto *title = new QLabel(m_name, header);
    // By default QLabel detects rich text, so a name containing tags would be shown as markup.
    title->setTextFormat(Qt::PlainText);
    title->setObjectName(QStringLiteral("bot-menu-title"));
    QFont font = title->font();
    font.setPixelSize(16);
    font.setWeight(QFont::Bold);
    title->setFont(font);
    auto *sub = new QLabel(subtitle(), header);
    sub->setTextFormat(Qt::PlainText);
    sub->setObjectName(QStringLiteral("bot-menu-subtitle"));
    QPalette palette = sub->palette();
    palette.setColor(QPalette::WindowText, current().scheme.onSurfaceVariant);
    sub->setPalette(palette);
    auto *words = new QVBoxLayout;
    words->setContentsMargins(0, 0, 0, 0);
    words->setSpacing(0);
    words->addWidget(title);
    words->addWidget(sub);
    auto *line = new QHBoxLayout(header);
    line->setContentsMargins(16 + 40 + 12, 0, 16, 0);
    line->addLayout(words);
    column->addWidget(header);
    column->addSpacing(10);
    // Seven commands or fewer get no search field.
    if (m_commands.size() >= 8) {
        m_search = new ui::TextField(this);
        m_search->setObjectName(QStringLiteral("bot-menu-search"));
        m_search->setHint(QStringLiteral("Search commands"));
        m_search->setContentsMargins(16, 0, 16, 8);
        connect(m_search->lineEdit(), &QLineEdit::textChanged, this, &BotMenu::setQuery);
        column->addWidget(m_search);
    }
    auto *divider = new QWidget(this);
    divider->setFixedHeight(1);
    // Needed for the line to show: a plain child widget does not paint its palette's Window colour
    // by itself.
    divider->setAutoFillBackground(true);
    QPalette dividerPalette = divider->palette();
    dividerPalette.setColor(QPalette::Window, current().scheme.outlineVariant);
    divider->setPalette(dividerPalette);
    column->addWidget(divider);
    const PanelColumn list = makePanelColumn(this, QMargins(0, 4, 0, 4));
    m_list = list.column;
    column->addWidget(list.scroll, 1);
    m_empty = new QLabel(this);
    m_empty->setTextFormat(Qt::PlainText);
    m_empty->setObjectName(QStringLiteral("bot-menu-empty"));
    m_empty->setWordWrap(true);
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setContentsMargins(28, 28, 28, 28);
    m_empty->setPalette(palette);
    column->addWidget(m_empty);
    // Comes last, as it fills m_list and sets m_empty, both of which must exist by then.
    rebuild();
}

QString BotMenu::subtitle() const
{
    // Counts all the commands, not those left by a search, which is why it is set once and not in
    // rebuild.
    if (m_commands.isEmpty())
        return QStringLiteral("No commands");
    return QString::number(m_commands.size()) + QLatin1Char(' ')
        + (m_commands.size() == 1 ? QStringLiteral("command") : QStringLiteral("commands"))
        + QStringLiteral(" \u00b7 tap one to send it");
}

void BotMenu::setQuery(const QString &query)
{
    if (query == m_query)
        return;
    m_query = query;
    rebuild();
}

void BotMenu::rebuild()
{
    retireRows(m_rows);
    // Takes out what is left besides the rows: the dividers and the stretch of the previous build.
    // Otherwise they would pile up with each search.
    ui::clearLayout(m_list, ui::Dropped::hiddenLater);
    const QList<BotCommandChoice> shown = filtered(m_commands, m_query);
    for (qsizetype i = 0; i < shown.size(); ++i) {
        if (i > 0) {
            auto *divider = new QWidget;
            divider->setFixedHeight(1);
            divider->setContentsMargins(62, 0, 0, 0);
            m_list->addWidget(divider);
        }
        const BotCommandChoice choice = shown[i];
        auto *row = new CommandRow(choice, false, false, m_photos);
        // Each row carries its own copy of the choice, since `shown` lives only as long as this
        // call.
        connect(row, &CommandRow::picked, this, [this, choice](BotCommandAction action) { emit picked(choice, action); });
        m_list->addWidget(row);
        m_rows << row;
    }
    // Takes the spare height, so a few matches stay at the top instead of spreading out.
    m_list->addStretch(1);
    // Asked first, because a bot without commands also leaves `shown` empty and would otherwise
    // get the text about the search.
    if (m_commands.isEmpty())
        m_emptyText = QStringLiteral("This bot hasn't listed its commands. Send it a message, or try /help.");
    else if (shown.isEmpty())
        m_emptyText = QStringLiteral("No command matches \"") + m_query + QLatin1Char('"');
    else
        m_emptyText.clear();
    m_empty->setText(m_emptyText);
    m_empty->setVisible(!m_emptyText.isEmpty());
}

void BotMenu::paintEvent(QPaintEvent *)
{
    // A search without a match shows its text alone, without the icon.
    if (!m_commands.isEmpty())
        return;
    // The robot above the no-commands text.
    QPainter painter(this);
    // The icon stands directly on the label's top edge and follows it wherever the layout puts it;
    // the label's own margin of 28 separates it from the words.
    const QRect text = m_empty->geometry();
    ui::drawIcon(painter, QRectF(width() / 2.0 - 20, text.top() - 40, 40, 40), QStringLiteral("smart_toy"),
                 current().scheme.outline, 40);
}

QCoro::Task<std::optional<BotCommandPick>> showBotMenu(ui::Navigator &navigator, QString name,
                                                        std::optional<QString> photoUrl,
                                                        QList<BotCommandChoice> commands, PhotoLoader *photos)
{
    auto *menu = new BotMenu(std::move(name), std::move(photoUrl), std::move(commands), photos);
    const int screen = navigator.height();
    // About 60 a row and 120 for the rest, held to 72 % of the navigator's height. At 1000 high, 5
    // rows ask for 420, while 12 would ask for 840 and get 720. The maximum uses the same limit,
    // so the minimum cannot exceed it.
    menu->setMinimumHeight(std::min(int(screen * 0.72), 120 + 60 * int(menu->rows().size())));
    menu->setMaximumHeight(int(screen * 0.72));
    // Shared between the connection, which lives as long as the menu, and this coroutine, which
    // reads it after the sheet has closed. Either may end first.
    auto pick = std::make_shared<std::optional<BotCommandPick>>();
    QPointer<BotMenu> guard(menu);
    ui::SheetOptions options;
    options.maxHeightFraction = 0.9;
    ui::RouteResult result = ui::showBottomSheet(navigator, menu, options);
    // Becomes null when the route is destroyed, so a late signal finds that out instead of using a
    // dead pointer.
    QPointer<ui::Route> route(result.route());
    QObject::connect(menu, &BotMenu::picked, menu, [pick, route](BotCommandChoice choice, BotCommandAction action) {
        // Only the first pick counts. One that arrives when the route is gone or no longer active
        // is dropped.
        if (!route || !route->isActive() || *pick)
            return;
        *pick = BotCommandPick(std::move(choice), action);
        // Popped only after the pick is stored, so the pick is there when the awaiting code goes
        // on.
        route->pop(QVariant(true));
    });
    const std::optional<QVariant> closed = co_await result;
    // No value means that the sheet was closed without a pick.
    if (!closed)
        co_return std::nullopt;
    co_return *pick;
}

// ---- pills ---------------------------------------------------------------------------------------

ComposerPill::ComposerPill(QString icon, std::optional<QString> label, std::optional<QString> tooltip, bool filled,
                           double labelMaxWidth, QWidget *parent)
    : QWidget(parent), m_icon(std::move(icon)), m_label(std::move(label)), m_filled(filled),
      m_labelMaxWidth(labelMaxWidth)
{
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    ui::setAccessibleRole(this, QAccessible::Button);
    setAccessibleName(m_label.value_or(tooltip.value_or(m_icon)));
    if (tooltip) {
        ui::Tooltip::attach(this, *tooltip);
        // Replaces the name set above, so at the start the tooltip comes first, then the label,
        // then the icon's name.
        setAccessibleName(*tooltip);
    }
}

void ComposerPill::setLabel(std::optional<QString> label)
{
    // An unchanged label costs no new layout, so callers may repeat themselves freely.
    if (label == m_label)
        return;
    m_label = std::move(label);
    // A pill that loses its label keeps the name it had, so it is not left nameless when only the
    // icon shows.
    if (m_label)
        setAccessibleName(*m_label);
    // The size policy is fixed, so the pill gets its new width only when the layout asks for
    // sizeHint again.
    updateGeometry();
    update();
}

QSize ComposerPill::sizeHint() const
{
    if (!m_label)
        return {46, 46};
    const theme::TextStyle style = theme::TextRoles::buttonLabel(theme::CurrentTheme::instance().theme().textTheme);
    // A text 40 wide gives 13 + 20 + 7 + 40 + 16 = 96. Longer labels stop widening the pill at
    // m_labelMaxWidth. paintEvent places the icon and the text by the same numbers.
    const double text = std::min(m_labelMaxWidth, std::ceil(ui::textSize(style, *m_label).width()));
    return {int(13 + 20 + 7 + text + 16), 46};
}

void ComposerPill::paintEvent(QPaintEvent *)
{
    const bool dark = darkTheme();
    const QColor accent = theme::ChatListColors::forDark(dark).accent;
    QColor fill = accent;
    QColor ink = Qt::white;
    if (!m_filled) {
        fill.setAlphaF(dark ? 0.20 : 0.12);
        ink = dark ? QColor(0x8F, 0xD3, 0xFB) : QColor(0x03, 0x69, 0xA1);
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    // A radius of half the height rounds the ends fully; the 46 by 46 pill without a label becomes
    // a circle.
    painter.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    if (!m_label) {
        ui::drawIcon(painter, QRectF(rect()), m_icon, ink, 22);
        return;
    }
    ui::drawIcon(painter, QRectF(13, 0, 20, height()), m_icon, ink, 20);
    ui::drawText(painter, QRectF(13 + 20 + 7, 0, width() - 13 - 20 - 7 - 16, height()),
                 theme::TextRoles::buttonLabel(theme::CurrentTheme::instance().theme().textTheme).withColor(ink), *m_label);
}

void ComposerPill::mouseReleaseEvent(QMouseEvent *event)
{
    // Letting go outside the pill cancels the tap.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit tapped();
}

std::optional<QString> botMenuPillLabel(double screenWidth, double textScale)
{
    // Larger text counts as a narrower screen. At 400 wide a scale of 1.15 leaves 347 and keeps
    // the label, while 1.2 leaves 333 and drops it. Scales under 1 count as 1 and those over 2 as
    // 2, so from 680 on the label always shows.
    const double factor = std::clamp(textScale, 1.0, 2.0);
    if (screenWidth / factor >= 340)
        return QStringLiteral("Menu");
    return std::nullopt;
}

BotMenuPill::BotMenuPill(QWidget *parent)
    : ComposerPill(QStringLiteral("menu"), QStringLiteral("Menu"), QStringLiteral("What this bot can do"), true, 110,
                   parent)
{
    setObjectName(QStringLiteral("bot-menu-pill"));
}

void BotMenuPill::follow(double screenWidth, double textScale)
{
    // Can be called on every resize, since setLabel returns early while the answer stays the same.
    setLabel(botMenuPillLabel(screenWidth, textScale));
}

} // namespace quillmar::chat
