#include "screens/home/HomeTabStrip.h"

#include "screens/home/ChatsPalette.h"
#include "state/ChatStore.h"
#include "state/HomeTab.h"
#include "state/ThemeController.h"
#include "ui/Paint.h"

#include <QMouseEvent>
#include <QPainter>

namespace quillmar::home {

namespace {

const QString kFolderPrefix = QStringLiteral("folder-");

QFont tabFont(bool current)
{
    QFont font;
    font.setPixelSize(15);
    font.setWeight(current ? QFont::Bold : QFont::DemiBold);
    return font;
}

QFont badgeFont()
{
    QFont font;
    font.setPixelSize(11);
    font.setWeight(QFont::Bold);
    return font;
}

QString countText(int count) { return count > 99 ? QStringLiteral("99+") : QString::number(count); }

int badgeWidth(int count) { return std::max(18, QFontMetrics(badgeFont()).horizontalAdvance(countText(count)) + 10); }

} // namespace

QHash<QString, int> tabCounts(const ChatStore &store, const QList<ChatFolder> &folders)
{
    QHash<QString, int> counts;
    for (const ChatPtr &chat : store.chats()) {
        if (chat->unreadCount < 1 || chat->notes)
            continue;
        for (const ChatFolder &folder : folders)
            if (folder.chatIds.contains(chat->id))
                ++counts[kFolderPrefix + QString::number(folder.id)];
        if (chat->isBotChat())
            ++counts[QStringLiteral("bot")];
        else if (chat->isChannel())
            ++counts[QStringLiteral("channel")];
        else if (chat->isGroup())
            ++counts[QStringLiteral("group")];
        else
            ++counts[QStringLiteral("user")];
    }
    return counts;
}

HomeTabStrip::HomeTabStrip(ChatStore &store, ThemeController *settings, QWidget *parent)
    : QWidget(parent), m_store(store), m_settings(settings)
{
    setFixedHeight(kHeight);
    connect(&store, &ChatStore::chatChanged, this, &HomeTabStrip::recount);
    connect(&store, &ChatStore::chatsReset, this, &HomeTabStrip::recount);
    connect(&store, &ChatStore::foldersChanged, this, &HomeTabStrip::recount);
    m_counts = tabCounts(m_store, m_store.folders());
}

void HomeTabStrip::setTabs(const QStringList &keys, int current)
{
    if (keys == m_keys && current == m_current)
        return;
    m_keys = keys;
    m_current = current;
    relayout();
}

QString HomeTabStrip::labelOf(const QString &key) const
{
    if (key == QLatin1String("all"))
        return m_settings ? m_settings->allLabel() : QStringLiteral("All");
    if (key == QLatin1String("new"))
        return {};
    if (const auto tab = homeTabOfKey(key))
        return m_settings ? m_settings->labelOf(*tab) : defaultLabelOf(*tab);
    for (const ChatFolder &folder : m_store.folders())
        if (kFolderPrefix + QString::number(folder.id) == key)
            return folder.name;
    return {};
}

QRect HomeTabStrip::tabRect(int index) const { return m_rects.value(index); }

void HomeTabStrip::recount()
{
    QHash<QString, int> counts = tabCounts(m_store, m_store.folders());
    if (counts == m_counts)
        return;
    m_counts = std::move(counts);
    ++m_recounts;
    relayout();
}

void HomeTabStrip::relayout()
{
    m_rects.clear();
    int x = 10;
    for (int i = 0; i < m_keys.size(); ++i) {
        const QString &key = m_keys.at(i);
        int w = 0;
        if (key == QLatin1String("new")) {
            w = 20 + 20;
        } else {
            w = QFontMetrics(tabFont(i == m_current)).horizontalAdvance(labelOf(key)) + 20;
            if (const int count = countOf(key); count > 0 && key != QLatin1String("all"))
                w += 5 + badgeWidth(count);
        }
        m_rects.append(QRect(x, 0, w, kHeight));
        x += w;
    }
    setMinimumWidth(0);
    update();
}

void HomeTabStrip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ChatsPalette &palette = ChatsPalette::of(this);
    painter.fillRect(rect(), palette.bar);
    painter.fillRect(QRect(0, height() - 1, width(), 1), palette.line);
    for (int i = 0; i < m_keys.size() && i < m_rects.size(); ++i) {
        const QString &key = m_keys.at(i);
        const QRect r = m_rects.at(i);
        const bool current = i == m_current;
        if (key == QLatin1String("new")) {
            ui::drawIcon(painter, r, QStringLiteral("create_new_folder"), current ? palette.accent : palette.tabText, 20);
            continue;
        }
        const QString label = labelOf(key);
        const QFont font = tabFont(current);
        const int labelWidth = QFontMetrics(font).horizontalAdvance(label);
        painter.setFont(font);
        painter.setPen(current ? palette.accent : palette.tabText);
        const QRect text(r.left() + 10, 0, labelWidth, kHeight);
        painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, label);
        if (current) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(palette.accent);
            painter.drawRoundedRect(QRectF(text.left(), kHeight - 2.5, labelWidth, 2.5), 1.2, 1.2);
        }
        const int count = key == QLatin1String("all") ? 0 : countOf(key);
        if (count > 0) {
            const QRectF box(text.right() + 6, (kHeight - 18) / 2.0, badgeWidth(count), 18);
            painter.setPen(Qt::NoPen);
            painter.setBrush(current ? palette.accent : palette.tabBadge);
            painter.drawRoundedRect(box, 9, 9);
            painter.setFont(badgeFont());
            painter.setPen(current || !palette.dark ? QColor(Qt::white) : palette.title);
            painter.drawText(box, Qt::AlignCenter, countText(count));
        }
    }
}

void HomeTabStrip::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(event);
    for (int i = 0; i < m_rects.size(); ++i)
        if (m_rects.at(i).contains(event->position().toPoint()) && onChoose)
            onChoose(i);
}

} // namespace quillmar::home
