/*
 * Shows the search screen: a query line, a strip of tabs and one list per tab, all drawn from rows
 * that GlobalSearch owns. Typing feeds GlobalSearch; its rowsChanged resets that tab's
 * SearchModel, and for the tab on show also refreshes the empty text and may ask for the next
 * page. SearchModel turns results into list lines (several results to a line in the grid) and
 * SearchRows paints them. A click or key goes the other way: line and column become a result
 * index, which activate() and openRow() turn into a chat, a person or a retry. The opening steps
 * are coroutines that check the screen still exists after waiting.
 */
#include "screens/search/SearchScreen.h"

#include "api/ApiException.h"
#include "api/FailureText.h"
#include "media/PhotoLoader.h"
#include "models/Chat.h"
#include "screens/groups/ChannelPreviewScreen.h"
#include "screens/media/SharedPaint.h"
#include "startup/ChatOpener.h"
#include "startup/Services.h"
#include "state/ChatRoom.h"
#include "state/ChatStore.h"
#include "theme/Palettes.h"
#include "theme/Theme.h"
#include "ui/Bars.h"
#include "ui/Button.h"
#include "ui/ListView.h"
#include "ui/Look.h"
#include "ui/Navigator.h"
#include "ui/Paint.h"
#include "ui/SearchLine.h"
#include "ui/Text.h"
#include "util/Detached.h"
#include "util/ListTime.h"
#include "widgets/Avatar.h"
#include "widgets/Opening.h"
#include "widgets/TopNotice.h"

#include <QAbstractListModel>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace quillmar {

// One tab's rows, and one more line at the end while the tab's run failed ("Try again"). The
// "Media" tab lists its results as a grid, kColumns to a line.
class SearchModel : public QAbstractListModel {
public:
    static constexpr int kColumns = 3;

    SearchModel(const GlobalSearch &search, int tab, QObject *parent) : QAbstractListModel(parent), m_search(search), m_tab(tab) {}

    int tab() const { return m_tab; }
    bool grid() const { return m_tab == GlobalSearch::Media; }
    int columns() const { return grid() ? kColumns : 1; }
    // The lines the results take.
    int lines() const { return (int(rows().size()) + columns() - 1) / columns(); }
    int rowCount(const QModelIndex &parent = {}) const override
    {
        if (parent.isValid())
            return 0;
        return lines() + (m_search.failure(m_tab) ? 1 : 0);
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid())
            return {};
        // This test must come before rows() is indexed, because the failure line has no result
        // behind it.
        if (index.row() >= lines()) {
            if (role == Qt::UserRole)
                return QStringLiteral("retry");
            if (role == Qt::AccessibleTextRole)
                return m_search.failure(m_tab).value_or(QString()) + QStringLiteral(". Try again");
            return {};
        }
        const SearchRow &row = rows().at(index.row() * columns());
        if (role == Qt::UserRole)
            return row.key;
        // A grid line is read as all its results, as in "A, detail; B"; places past the last
        // result add nothing.
        if (role == Qt::AccessibleTextRole || role == Qt::DisplayRole) {
            QStringList said;
            for (int column = 0; column < columns(); ++column)
                if (const SearchRow *cell = rowAt(index.row() * columns() + column))
                    said.append(cell->detail.isEmpty() ? cell->title : cell->title + QStringLiteral(", ") + cell->detail);
            return said.join(QStringLiteral("; "));
        }
        return {};
    }
    const QList<SearchRow> &rows() const { return m_search.rows(m_tab); }
    // Result `row` (not a line of the list).
    const SearchRow *rowAt(int row) const { return row >= 0 && row < rows().size() ? &rows()[row] : nullptr; }
    // The result at column `column` of line `line`, as an index of rows(); rows().size() for the
    // "Try again" line, -1 for none.
    int resultAt(int line, int column) const
    {
        if (line >= lines())
            return line == lines() && m_search.failure(m_tab) ? int(rows().size()) : -1;
        // The clamp lets callers pass a grid column for any tab: with one column it becomes 0 and
        // the line number is the result.
        const int row = line * columns() + std::clamp(column, 0, columns() - 1);
        return row < rows().size() ? row : -1;
    }
    void reset()
    {
        // Nothing stands between the two calls because the rows live in GlobalSearch and have
        // already changed when this runs.
        beginResetModel();
        endResetModel();
    }
    void changed(int row) { emit dataChanged(index(row / columns()), index(row / columns())); }

private:
    // Read afresh on every call and never copied, so a pointer from rowAt() holds only until the
    // tab's rows change. Copy the row before waiting on anything.
    const GlobalSearch &m_search;
    int m_tab;
};

// The ten tabs in one line, each as wide as its label; the line scrolls sideways (wheel, or the
// chosen tab kept in view), and Left and Right choose from the keyboard.
class SearchTabs : public QWidget, public ui::AccessibleItems {
    Q_OBJECT
public:
    explicit SearchTabs(QWidget *parent) : QWidget(parent)
    {
        setFocusPolicy(Qt::StrongFocus);
        setFixedHeight(48);
        setAccessibleName(QStringLiteral("Search tabs"));
        ui::setAccessibleRole(this, QAccessible::PageTabList);
        ui::followTheme(this);
    }
    int current() const { return m_current; }
    // Out-of-range tabs are ignored, so Left on the first tab and Right on the last do nothing.
    // The signal comes only on a real change, after m_current is set, so slots that ask for the
    // current tab already get the new one.
    void setCurrent(int tab)
    {
        if (tab < 0 || tab >= GlobalSearch::TabCount || tab == m_current)
            return;
        m_current = tab;
        keepInView();
        update();
        emit currentChanged(tab);
    }
    // Gives the tab's box in widget coordinates, with the scroll shift taken off. With earlier
    // tabs 70 and 90 wide and a shift of 20, the third starts at 8 - 20 + 70 + 90 = 148. Painting,
    // clicks, accessibility and scrolling all use it, so they agree on where a tab is.
    QRectF itemRect(int tab) const
    {
        double x = kPad - m_shift;
        for (int i = 0; i < tab; ++i)
            x += widthOf(i);
        return QRectF(x, 0, widthOf(tab), height());
    }
    std::vector<ui::AccessibleItem> accessibleItems() const override
    {
        std::vector<ui::AccessibleItem> items;
        for (int i = 0; i < GlobalSearch::TabCount; ++i)
            items.push_back({GlobalSearch::tabLabels()[i], {}, itemRect(i).toAlignedRect(), QAccessible::PageTab,
                             i == m_current, hasFocus() && i == m_current});
        return items;
    }

signals:
    void currentChanged(int tab);

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const theme::ColorScheme scheme = ui::schemeOf(this);
        const theme::TextStyle style = ui::lookOf(this).textTheme.titleSmall;
        painter.fillRect(rect(), scheme.surface);
        painter.fillRect(QRectF(0, height() - 1, width(), 1), scheme.outlineVariant);
        for (int i = 0; i < GlobalSearch::TabCount; ++i) {
            const QRectF box = itemRect(i);
            // Tabs scrolled wholly out of view are skipped, but the loop goes on, since the chosen
            // tab may still follow.
            if (box.right() < 0 || box.left() > width())
                continue;
            const bool on = i == m_current;
            ui::drawText(painter, box, style, GlobalSearch::tabLabels()[i], Qt::AlignCenter, 1,
                         on ? scheme.primary : scheme.onSurfaceVariant);
            if (on) {
                // The mark is as wide as the label, not the box, which is kGap wider.
                const double w = ui::textSize(style, GlobalSearch::tabLabels()[i]).width();
                painter.setPen(Qt::NoPen);
                painter.setBrush(scheme.primary);
                painter.drawRoundedRect(QRectF(box.center().x() - w / 2, height() - 3, w, 3), 1.5, 1.5);
                if (hasFocus()) {
                    painter.setBrush(ui::withOpacity(scheme.onSurface, 0.08));
                    painter.drawRoundedRect(box.adjusted(2, 6, -2, -6), 8, 8);
                }
            }
        }
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        for (int i = 0; i < GlobalSearch::TabCount; ++i)
            if (itemRect(i).contains(event->position()))
                setCurrent(i);
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Left)
            setCurrent(m_current - 1);
        else if (event->key() == Qt::Key_Right)
            setCurrent(m_current + 1);
        else
            QWidget::keyPressEvent(event);
    }
    void wheelEvent(QWheelEvent *event) override
    {
        const QPoint delta = event->angleDelta();
        // A sideways delta wins over a vertical one. The sign is turned because a negative delta
        // means moving on along the line: -120 adds 60 to the shift.
        shiftBy(-(delta.x() != 0 ? delta.x() : delta.y()) / 2.0);
        event->accept();
    }
    // A wider strip can lower the largest allowed shift, and a narrower one can cut off the chosen
    // tab; keepInView() settles both.
    void resizeEvent(QResizeEvent *) override { keepInView(); }
    void focusInEvent(QFocusEvent *) override { update(); }
    void focusOutEvent(QFocusEvent *) override { update(); }

private:
    static constexpr double kPad = 8, kGap = 28;
    double widthOf(int tab) const
    {
        return ui::textSize(ui::lookOf(this).textTheme.titleSmall, GlobalSearch::tabLabels()[tab]).width() + kGap;
    }
    // Counts the padding at both ends, so at the largest shift the last tab still stops kPad short
    // of the right edge.
    double fullWidth() const
    {
        double w = 2 * kPad;
        for (int i = 0; i < GlobalSearch::TabCount; ++i)
            w += widthOf(i);
        return w;
    }
    void shiftBy(double dx)
    {
        // With 700 pixels of tabs in a width of 500 the shift stays within 0 to 200. The inner max
        // gives 0 when everything fits, since std::clamp needs its upper bound not to lie below
        // the lower one.
        m_shift = std::clamp(m_shift + dx, 0.0, std::max(0.0, fullWidth() - width()));
        update();
    }
    void keepInView()
    {
        // A cut-off tab is brought in with kPad to spare: in a width of 500, a right edge at 540
        // shifts by 48 and lands at 492. A tab already in view still goes through shiftBy(0),
        // which applies the limits again after a resize and repaints.
        const QRectF box = itemRect(m_current);
        if (box.left() < 0)
            shiftBy(box.left() - kPad);
        else if (box.right() > width())
            shiftBy(box.right() - width() + kPad);
        else
            shiftBy(0);
    }

    int m_current = 0;
    double m_shift = 0;
};

namespace {

// Avatar, name and second line; a found message adds its date at the right; a recent row its
// remove cross; the failure line reads its words and "Try again". Shared results are drawn as
// the shared-media section draws them: three tiles to a line in "Media", link rows and file,
// voice and audio rows (their chat's title on the date line) in the others.
class SearchRows : public ui::ListRowDelegate {
public:
    // Lies between tiles across and, through rowHeight(), between lines too.
    static constexpr int kGap = 2;

    SearchRows(const SearchModel &model, const QWidget *owner, PhotoLoader &photos, SharedArt &art)
        : m_model(model), m_owner(owner), m_photos(photos), m_art(art)
    {
    }
    // The grid's keyboard cell in the current line (Left and Right move it), and where the pointer
    // is across the viewport (-1: not over it), for the cell it hovers or presses.
    mutable int column = 0;
    // Both fields are mutable because the screen writes them through a const SearchRows taken from
    // the list's delegate(). Writing them repaints nothing; the viewport has to be updated as
    // well.
    mutable int pointerX = -1;

    // Splits what the gaps leave: 304 wide gives (304 - 4) / 3 = 100, so cells start at 0, 102 and
    // 204. Painting and hit testing must both step by this size plus kGap, or a click would open a
    // different tile from the one under it. The max keeps the size positive in a very narrow
    // viewport.
    static int cellSize(int width) { return std::max(1, (width - (SearchModel::kColumns - 1) * kGap) / SearchModel::kColumns); }
    int rowHeight(const QModelIndex &index, int width) const override
    {
        // The failure line is handled first: it has no result, and the code below reads the row
        // without a null check.
        if (index.row() >= m_model.lines())
            return 56;
        if (m_model.grid())
            return cellSize(width) + kGap;
        const SearchRow *row = m_model.rowAt(index.row());
        if (row->kind == SearchRow::Kind::Shared && row->hit)
            return m_model.tab() == GlobalSearch::Links ? SharedLinkRow::kHeight : SharedFileRow::kHeight;
        return row->hit ? SearchScreen::kHitHeight : SearchScreen::kRowHeight;
    }
    // The last column line `line` of the grid fills.
    int lastColumn(int line) const
    {
        return std::max(0, std::min(SearchModel::kColumns, int(m_model.rows().size()) - line * SearchModel::kColumns) - 1);
    }
    void paintRow(QPainter &painter, const QRect &rect, const QModelIndex &index, const ui::ListRowState &state) const override
    {
        const theme::ColorScheme scheme = ui::schemeOf(m_owner);
        const theme::TextTheme &type = ui::lookOf(m_owner).textTheme;
        const QColor shade = ui::withOpacity(scheme.onSurface, state.pressed ? 0.1 : 0.06);
        // The current row is shaded only while the list has focus, so typing in the query line
        // leaves no row marked.
        const bool shaded = state.hovered || state.pressed || (state.current && state.focused);
        // Only result lines are drawn as tiles; the failure line of "Media" falls through to the
        // plain row drawing below.
        if (m_model.grid() && index.row() < m_model.lines()) {
            painter.setRenderHint(QPainter::Antialiasing);
            const int cell = cellSize(rect.width());
            for (int column = 0; column < SearchModel::kColumns; ++column) {
                const SearchRow *row = m_model.rowAt(index.row() * SearchModel::kColumns + column);
                if (!row || !row->hit)
                    continue;
                const QRect box(rect.left() + column * (cell + kGap), rect.top(), cell, cell);
                SharedTile::paint(painter, box, row->hit->message, m_art);
                // Over a picture the shade needs more strength than over a row's plain ground.
                if ((state.hovered || state.pressed) && pointerX >= 0 && column == pointerX / (cell + kGap))
                    painter.fillRect(box, ui::withOpacity(scheme.onSurface, state.pressed ? 0.28 : 0.16));
                // The stored column is limited for this line but not changed. Going from column 2
                // to a last line with one tile marks that tile, and going back up marks column 2
                // again.
                if (state.current && state.focused && column == std::min(this->column, lastColumn(index.row()))) {
                    painter.fillRect(box, shade);
                    painter.setPen(QPen(scheme.primary, 2));
                    painter.setBrush(Qt::NoBrush);
                    painter.drawRect(QRectF(box).adjusted(1, 1, -1, -1));
                }
            }
            return;
        }
        if (shaded)
            painter.fillRect(rect, shade);
        const SearchRow *row = index.row() < m_model.lines() ? m_model.rowAt(index.row()) : nullptr;
        // No row here means the failure line, as the grid's result lines have returned above.
        if (!row) {
            const QRectF box = QRectF(rect).adjusted(16, 0, -16, 0);
            const QString action = QStringLiteral("Try again");
            const double actionWidth = ui::textSize(type.labelLarge, action).width();
            // The accessible text ends in ". Try again", which is 11 characters. Cutting them
            // leaves the failure's own words, since the action is drawn apart at the right. If
            // that ending changes in SearchModel::data(), this count must change with it.
            ui::drawText(painter, box.adjusted(0, 0, -actionWidth - 12, 0), type.bodyMedium,
                         m_model.data(index, Qt::AccessibleTextRole).toString().chopped(11), Qt::AlignLeft | Qt::AlignVCenter,
                         2, scheme.error);
            ui::drawText(painter, box, type.labelLarge, action, Qt::AlignRight | Qt::AlignVCenter, 1, scheme.primary);
            return;
        }
        if (row->kind == SearchRow::Kind::Shared && row->hit) {
            painter.setRenderHint(QPainter::Antialiasing);
            if (m_model.tab() == GlobalSearch::Links)
                SharedLinkRow::paint(painter, rect, row->hit->message, m_owner, row->title);
            else
                SharedFileRow::paint(painter, rect, row->hit->message, m_model.tab() == GlobalSearch::Voice, m_art,
                                     row->title);
            return;
        }
        painter.setRenderHint(QPainter::Antialiasing);
        // Centres a 44 pixel avatar: in a row 64 high it starts 10 below the top. The 22 passed
        // below is its radius, and the photo is asked for at twice its side.
        const QRectF avatar(rect.left() + 16, rect.top() + (rect.height() - 44) / 2.0, 44, 44);
        QPixmap photo;
        if (const std::optional<QString> address = widgets::Avatar::photoAddressFor(row->photoUrl, 22))
            photo = m_photos.photo(*address, QSize(88, 88));
        widgets::Avatar::paintListed(painter, avatar, theme::ChatListColors::of(m_owner), row->id, row->title, row->notes,
                                     photo);
        double right = rect.right() - 16;
        // The cross ends 16 from the right edge, and 36 more are taken from the text, so the last
        // 52 pixels belong to it. The rowClicked handler uses the same 52 to tell a removal from
        // an opening; keep the two in step.
        if (row->kind == SearchRow::Kind::Recent) {
            ui::drawIcon(painter, QRectF(right - 24, rect.top(), 24, rect.height()), QStringLiteral("close"),
                         scheme.onSurfaceVariant, 20);
            right -= 36;
        }
        const double left = avatar.right() + 14;
        const double mid = rect.top() + rect.height() / 2.0;
        if (row->hit) {
            // The date is measured first, so a long title stops 8 pixels before it; the message
            // text below has the full width.
            const QString when = listTime(row->hit->message.createdAt.dateTime());
            const double whenWidth = ui::textSize(type.bodySmall, when).width();
            ui::drawText(painter, QRectF(right - whenWidth, mid - 24, whenWidth, 22), type.bodySmall, when,
                         Qt::AlignRight | Qt::AlignVCenter, 1, scheme.onSurfaceVariant);
            ui::drawText(painter, QRectF(left, mid - 24, right - whenWidth - 8 - left, 22), type.titleSmall, row->title,
                         Qt::AlignLeft | Qt::AlignVCenter, 1, scheme.onSurface);
            ui::drawText(painter, QRectF(left, mid, right - left, 22), type.bodyMedium, row->detail,
                         Qt::AlignLeft | Qt::AlignVCenter, 1, scheme.onSurfaceVariant);
            return;
        }
        // Without a second line the name is centred over the whole row height.
        if (row->detail.isEmpty()) {
            ui::drawText(painter, QRectF(left, rect.top(), right - left, rect.height()), type.bodyLarge, row->title,
                         Qt::AlignLeft | Qt::AlignVCenter, 1, scheme.onSurface);
            return;
        }
        ui::drawText(painter, QRectF(left, mid - 22, right - left, 22), type.bodyLarge, row->title,
                     Qt::AlignLeft | Qt::AlignVCenter, 1, scheme.onSurface);
        ui::drawText(painter, QRectF(left, mid, right - left, 20), type.bodyMedium, row->detail,
                     Qt::AlignLeft | Qt::AlignVCenter, 1, scheme.onSurfaceVariant);
    }

private:

    const SearchModel &m_model;
    const QWidget *m_owner;
    PhotoLoader &m_photos;
    SharedArt &m_art;
};

} // namespace

SearchScreen::SearchScreen(Services &services, QString query, int tab, QWidget *parent)
    : QWidget(parent), m_services(services)
{
    setObjectName(QStringLiteral("search"));
    ui::followTheme(this);
    // Made before the lists, because their models keep a reference to it.
    m_search = new GlobalSearch(services.store(), services.api(), this);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *bar = new QWidget(this);
    bar->setFixedHeight(ui::AppBar::barHeight);
    auto *barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(4, 0, 12, 0);
    barRow->setSpacing(4);
    auto *back = new ui::IconButton(QStringLiteral("arrow_back"), QStringLiteral("Back"), bar);
    back->setObjectName(QStringLiteral("search-back"));
    connect(back, &ui::Control::clicked, this, [this] {
        if (ui::Navigator *navigator = ui::Navigator::of(this))
            navigator->pop();
    });
    barRow->addWidget(back);
    m_line = new ui::SearchLine(ui::SearchLineOptions{.placeholder = QStringLiteral("Search"), .height = 40, .magnifier = false}, bar);
    m_line->setObjectName(QStringLiteral("search-line"));
    // Lets eventFilter() see Down and Enter before the line edit handles them.
    m_line->installEventFilter(this);
    barRow->addWidget(m_line, 1);
    column->addWidget(bar);

    m_tabs = new SearchTabs(this);
    m_tabs->setObjectName(QStringLiteral("search-tabs"));
    column->addWidget(m_tabs);

    m_recentBar = new QWidget(this);
    auto *recentRow = new QHBoxLayout(m_recentBar);
    recentRow->setContentsMargins(16, 4, 8, 0);
    auto *recentTitle = new ui::Text(QStringLiteral("Recent"), ui::Text::Role::titleSmall, m_recentBar);
    recentTitle->setColorRole(&theme::ColorScheme::onSurfaceVariant);
    recentTitle->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    recentRow->addWidget(recentTitle, 1);
    m_clear = new ui::Button(ui::Button::Kind::Text, QStringLiteral("Clear"), m_recentBar);
    m_clear->setObjectName(QStringLiteral("search-clear"));
    connect(m_clear, &ui::Control::clicked, this,
            [this] { startDetached(m_services.store().clearFound(), QStringLiteral("SearchScreen.clear")); });
    recentRow->addWidget(m_clear);
    column->addWidget(m_recentBar);

    // One SharedArt serves all the shared tabs and is passed to every list's delegate, so it too
    // must exist before the loop below.
    m_art = new SharedArt(services.media(), services.photos(), services.store(), &services.voice(), this);
    connect(m_art, &SharedArt::changed, this, [this] { m_lists[std::size_t(this->tab())]->viewport()->update(); });

    auto *pages = new QWidget(this);
    m_pages = new QStackedLayout(pages);
    for (int i = 0; i < GlobalSearch::TabCount; ++i) {
        auto *model = new SearchModel(*m_search, i, this);
        auto *list = new ui::ListView(pages);
        list->setObjectName(QStringLiteral("search-list-") + QString::number(i));
        list->setAccessibleName(GlobalSearch::tabLabels()[i]);
        list->setKeyRole(Qt::UserRole);
        list->setModel(model);
        list->setDelegate(std::make_unique<SearchRows>(*model, this, services.photos(), *m_art));
        // Both are watched: mouse events arrive at the viewport, key presses at the list itself.
        list->viewport()->installEventFilter(this);
        list->installEventFilter(this);
        // The list reports only the line, so the column comes from m_pressX, which eventFilter()
        // stored at the press. In a 304 wide viewport a press at 210 gives 210 / 102 = column 2.
        connect(list, &ui::ListView::rowClicked, this, [this, model, list](int line) {
            const int width = list->viewport()->width();
            const int column = model->grid() ? std::max(0, m_pressX) / (SearchRows::cellSize(width) + SearchRows::kGap) : 0;
            const int row = model->resultAt(line, column);
            // A click moves the keyboard cell as well, so Left and Right go on from the clicked
            // tile.
            static_cast<const SearchRows *>(list->delegate())->column = column;
            // True for a press on the right-hand 52 pixels in any tab; activate() honours it only
            // for rows that carry a recent entry.
            const bool remove = m_pressX >= 0 && m_pressX > width - 52;
            if (row >= 0)
                startDetached(activate(row, remove), QStringLiteral("SearchScreen.activate"));
        });
        // From the keyboard the column is the one SearchRows marks, limited in the same way, so
        // what opens is the tile with the frame. In the one-column tabs resultAt() reduces it to
        // 0.
        connect(list, &ui::ListView::rowActivated, this, [this, model, list](int line) {
            const auto *rows = static_cast<const SearchRows *>(list->delegate());
            if (const int row = model->resultAt(line, std::min(rows->column, rows->lastColumn(line))); row >= 0)
                startDetached(activate(row), QStringLiteral("SearchScreen.activate"));
        });
        connect(list, &ui::ListView::scrolled, this, [this, i] { loadMoreIfNear(i); });
        m_models[std::size_t(i)] = model;
        m_lists[std::size_t(i)] = list;
        m_pages->addWidget(list);
    }
    m_empty = new ui::Text(QString(), ui::Text::Role::bodyLarge, this);
    m_empty->setColorRole(&theme::ColorScheme::onSurfaceVariant);
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->hide();
    // The text and the pages share this place, each with stretch 1; syncShown() shows one and
    // hides the other.
    column->addWidget(m_empty, 1);
    column->addWidget(pages, 1);

    connect(&services.photos(), &PhotoLoader::loaded, this, [this] { m_lists[std::size_t(this->tab())]->viewport()->update(); });
    connect(m_search, &GlobalSearch::rowsChanged, this, [this](int changed) {
        if (!GlobalSearch::sharedKind(changed).isEmpty()) {
            // The shared tabs' pictures and tiles last as long as their hits are listed.
            QList<const ChatMessage *> listed;
            // All the shared tabs are gathered, not just the changed one, since they share m_art
            // and keepOnly() is given the whole set to keep. The loop relies on Media to Voice
            // standing together in the Tab enum.
            for (int tab = GlobalSearch::Media; tab <= GlobalSearch::Voice; ++tab)
                for (const SearchRow &row : m_search->rows(tab))
                    if (row.hit)
                        listed.append(&row.hit->message);
            m_art->keepOnly(listed);
        }
        // The reset comes first because loadMoreIfNear() measures the list, and the list learns of
        // new rows through its model.
        m_models[std::size_t(changed)]->reset();
        // A page too short to fill the viewport cannot be scrolled, so the check for more is made
        // here too. It repeats after each page until the view is full enough or the tab has no
        // more.
        if (changed == this->tab()) {
            syncShown();
            loadMoreIfNear(changed);
        }
    });
    connect(m_search, &GlobalSearch::rowChanged, this,
            [this](int changed, int row) { m_models[std::size_t(changed)]->changed(row); });
    connect(m_line, &QLineEdit::textChanged, m_search, &GlobalSearch::setQuery);
    // Enter gets this far only while the shown tab has no first result; otherwise eventFilter()
    // opens that result and keeps the key.
    connect(m_line, &QLineEdit::returnPressed, m_search, &GlobalSearch::runNow);
    // The search starts only on the tab it is told is on show, so turning the page alone would not
    // fill it.
    connect(m_tabs, &SearchTabs::currentChanged, this, [this](int chosen) {
        m_pages->setCurrentIndex(chosen);
        m_search->setTab(chosen);
        syncShown();
    });

    // Out-of-range tabs land on the nearest end: -1 becomes the first tab, 99 the last.
    const int first = std::clamp(tab, 0, GlobalSearch::TabCount - 1);
    m_tabs->setCurrent(first);
    // Set directly as well, because setCurrent() sends no signal when the first tab is asked for,
    // that being the strip's starting value.
    m_pages->setCurrentIndex(first);
    m_search->setTab(first);
    // Set after the connections are made, so that a non-empty text reaches setQuery(); the call
    // below then saves the wait for the delay.
    m_line->setText(query);
    // A given query is searched at once; the recent list shows at once too.
    m_search->runNow();
    syncShown();
}

QString SearchScreen::query() const
{
    return m_line->text();
}

int SearchScreen::tab() const
{
    // The strip holds the one record of the tab on show; the stack and GlobalSearch follow it
    // through currentChanged.
    return m_tabs->current();
}

void SearchScreen::setTab(int tab)
{
    m_tabs->setCurrent(tab);
}

QString SearchScreen::emptyText() const
{
    const int shown = tab();
    // No text while the rows belong to an older query or the run is still going, so "No results"
    // does not flash up during typing. rowCount() includes the failure line, so a failed run shows
    // that instead.
    if (!m_search->current(shown) || m_search->running(shown) || m_models[std::size_t(shown)]->rowCount() > 0)
        return {};
    // The shared tabs list things even without words, so when they are empty they fall through to
    // "No results" rather than asking the user to type.
    if (m_search->recentShown() && GlobalSearch::sharedKind(shown).isEmpty())
        return shown == GlobalSearch::Chats ? QStringLiteral("No recent searches") : QStringLiteral("Type to search");
    return QStringLiteral("No results");
}

void SearchScreen::syncShown()
{
    const int shown = tab();
    // Shown only over a filled recent list for the current query, so "Clear" does not stand above
    // an empty one.
    m_recentBar->setVisible(shown == GlobalSearch::Chats && m_search->recentShown() && m_search->current(shown)
                            && !m_search->rows(shown).isEmpty());
    const QString empty = emptyText();
    m_empty->setText(empty);
    m_empty->setVisible(!empty.isEmpty());
    // The stack's parent widget is hidden, not a single page, so the text gets the whole area
    // whichever tab is chosen.
    m_pages->parentWidget()->setVisible(empty.isEmpty());
}

void SearchScreen::loadMoreIfNear(int tab)
{
    // Scrolling and arriving rows both lead here, often in quick succession; the running check
    // keeps them from asking again while a page is on its way.
    if (tab != this->tab() || !m_search->hasMore(tab) || m_search->running(tab))
        return;
    ui::ListView *list = m_lists[std::size_t(tab)];
    // Asks while less than one viewport height is left: with a 600 pixel viewport, from 599
    // downwards, before the end comes into view.
    if (list->distanceToEnd(list->viewport()->height()) < list->viewport()->height())
        startDetached(m_search->loadMore(tab), QStringLiteral("SearchScreen.loadMore"));
}

QCoro::Task<> SearchScreen::activate(int row, bool remove)
{
    // Read once before any wait, so the retry goes to the tab that was acted on even if another is
    // chosen meanwhile.
    const int shown = tab();
    const SearchRow *found = m_models[std::size_t(shown)]->rowAt(row);
    if (!found) {
        // No row at this index can still mean the "Try again" line, which resultAt() reports as
        // rows().size(); any other index is ignored.
        if (row == m_models[std::size_t(shown)]->rows().size() && m_search->failure(shown))
            co_await m_search->retry(shown);
        co_return;
    }
    // A copy, because the rows may be replaced while the coroutine waits and the pointer would
    // then dangle.
    const SearchRow chosen = *found;
    // Rows without an entry ignore the removal and open as usual.
    if (remove && chosen.entry) {
        co_await m_services.store().forgetFound(chosen.entry->key());
        co_return;
    }
    co_await openRow(chosen);
}

void SearchScreen::openChat(qint64 chatId, std::optional<qint64> seq)
{
    if (seq)
        m_services.chats().openAtMessage(this, chatId, *seq);
    else
        m_services.chats().openChat(this, chatId);
}

// Takes the user by value: a coroutine's parameters live in its frame, while a reference could
// outlast what it refers to once the coroutine is suspended.
QCoro::Task<> SearchScreen::openPerson(PublicUser user)
{
    ChatStore &store = m_services.store();
    // The screen may be closed while the chat is being opened, so it is checked before every use
    // of this after the wait, in the failure path too.
    QPointer<SearchScreen> self(this);
    try {
        const ChatPtr chat = co_await store.openPrivateChat(user);
        if (self && chat)
            openChat(chat->id);
    } catch (const ApiException &error) {
        if (self)
            widgets::say(this, failureText(error, QStringLiteral("open the chat"), QStringLiteral(".")));
    }
}

QCoro::Task<> SearchScreen::openEntry(FoundEntry entry)
{
    QPointer<SearchScreen> self(this);
    ChatStore &store = m_services.store();
    // A person has no chat to check beforehand, so the entry is remembered first and openPerson()
    // then gets the chat.
    if (entry.kind == QLatin1String("user")) {
        co_await store.rememberFound(entry);
        // An entry saved without user details still opens, on a blank user that carries only the
        // id.
        PublicUser user = entry.user.value_or(PublicUser());
        user.id = entry.id;
        if (!self)
            co_return;
        co_await openPerson(user);
        co_return;
    }
    // A remembered chat may have gone since; only one that is still there is remembered again and
    // opened.
    const bool there = co_await store.room(entry.id)->ensure();
    if (!self)
        co_return;
    if (!there) {
        // The notice comes before the wait, while the screen is known to exist; the removal after
        // it needs only the store.
        widgets::say(this, QStringLiteral("This chat is no longer available"));
        co_await store.forgetFound(entry.key());
        co_return;
    }
    co_await store.rememberFound(entry);
    if (self)
        openChat(entry.id);
}

QCoro::Task<> SearchScreen::openRow(SearchRow row)
{
    QPointer<SearchScreen> self(this);
    ChatStore &store = m_services.store();
    // Each kind reads its own optional field without testing it: Recent needs entry, Person user,
    // Channel channel, and Message and Shared hit. Code that builds rows must fill the one that
    // fits the kind.
    switch (row.kind) {
    case SearchRow::Kind::Recent:
        co_await openEntry(*row.entry);
        co_return;
    case SearchRow::Kind::Chat:
        // A chat that has left the store since it was listed opens nothing and is not remembered.
        if (const ChatPtr chat = store.chat(row.id)) {
            co_await store.rememberFound(FoundEntry::ofChat(*chat));
            if (self)
                openChat(row.id);
        }
        co_return;
    case SearchRow::Kind::Person:
        co_await store.rememberFound(FoundEntry::ofUser(*row.user));
        if (self)
            co_await openPerson(*row.user);
        co_return;
    case SearchRow::Kind::Channel: {
        co_await store.rememberFound(FoundEntry::ofChannel(*row.channel));
        if (!self)
            co_return;
        // Looked up after the wait, so it reflects what the store holds now. A chat held only as a
        // preview counts as not joined to the list here and gets the preview screen, like one not
        // held at all.
        const ChatPtr chat = store.chat(row.id);
        if (chat && !chat->preview)
            openChat(row.id);
        else
            openCompact(this, new ChannelPreviewScreen(m_services, QString::number(row.id)));
        co_return;
    }
    case SearchRow::Kind::Message:
    case SearchRow::Kind::Shared:
        // A hit may lie in a chat the store does not hold; then nothing is remembered, but the
        // message is still opened by chat id and seq.
        if (const ChatPtr chat = store.chat(row.id))
            co_await store.rememberFound(FoundEntry::ofChat(*chat));
        if (self)
            openChat(row.id, row.hit->message.seq);
        co_return;
    }
}

void SearchScreen::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), ui::schemeOf(this).surface);
}

void SearchScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Done at each show, so typing works at once on returning from another screen too.
    m_line->setFocus(Qt::OtherFocusReason);
}

// Serves the query line, the lists and their viewports. Returning true keeps a key from its
// widget; mouse events are only noted and passed on, since the list needs them for its own clicks.
bool SearchScreen::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (ui::ListView *shown = m_lists[std::size_t(tab())];
        m_models[std::size_t(tab())]->grid() && watched == shown->viewport()
        && (type == QEvent::MouseMove || type == QEvent::MouseButtonPress || type == QEvent::Leave)) {
        // The grid shades the cell under the pointer.
        static_cast<const SearchRows *>(shown->delegate())->pointerX =
            type == QEvent::Leave ? -1 : int(static_cast<QMouseEvent *>(event)->position().x());
        shown->viewport()->update();
    }
    // The press position is stored before the list sees the event, so it is ready when rowClicked
    // asks for the column or the remove cross.
    if (event->type() == QEvent::MouseButtonPress)
        if (auto *viewport = qobject_cast<QWidget *>(watched); viewport && viewport->parentWidget()
                                                              && qobject_cast<ui::ListView *>(viewport->parentWidget()))
            m_pressX = int(static_cast<QMouseEvent *>(event)->position().x());
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        ui::ListView *list = m_lists[std::size_t(tab())];
        if (watched == m_line && key->key() == Qt::Key_Down && list->model()->rowCount() > 0) {
            list->setFocus(Qt::TabFocusReason);
            list->setCurrentRow(0);
            return true;
        }
        const SearchModel *model = m_models[std::size_t(tab())];
        // Enter in the field opens the first result, as Down then Enter would.
        if (watched == m_line && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            && model->rowAt(model->resultAt(0, 0))) {
            startDetached(activate(model->resultAt(0, 0)), QStringLiteral("SearchScreen.first"));
            return true;
        }
        // With no current line the index comes out negative and rowAt() gives null, so Delete does
        // nothing.
        const SearchRow *current = model->rowAt(model->resultAt(list->currentRow(), 0));
        // Takes the same path as a click on the cross.
        if (watched == list && key->key() == Qt::Key_Delete && current && current->entry) {
            startDetached(activate(model->resultAt(list->currentRow(), 0), true), QStringLiteral("SearchScreen.remove"));
            return true;
        }
        if (watched == list && model->grid() && (key->key() == Qt::Key_Left || key->key() == Qt::Key_Right)
            && list->currentRow() >= 0 && list->currentRow() < model->lines()) {
            const auto *rows = static_cast<const SearchRows *>(list->delegate());
            const int last = rows->lastColumn(list->currentRow());
            // The stored column is limited to this line before the step. With column 2 stored and
            // two tiles here, tile 1 is marked and Left goes to 0; stepping from 2 would land on 1
            // and seem to do nothing. At either end the cell stays put rather than wrapping to
            // another line.
            rows->column = std::clamp(std::min(rows->column, last) + (key->key() == Qt::Key_Left ? -1 : 1), 0, last);
            list->viewport()->update();
            return true;
        }
        // Up from the first line returns to the query line, the reverse of Down there; a list with
        // no current line counts as being at the top.
        if (watched == list && key->key() == Qt::Key_Up && list->currentRow() <= 0) {
            m_line->setFocus(Qt::BacktabFocusReason);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace quillmar

#include "SearchScreen.moc"
