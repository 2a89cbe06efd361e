/*
 * Lets the user search the list of countries by name, ISO code or dial code and hands the ISO code
 * of the one picked back through the navigator. Each change of the search text runs refresh, which
 * filters with found, puts the result into CountryModel and shows either the list or a line saying
 * nothing was found. CountryRows paints straight from the model's rows, so the model must outlive
 * it. A click, an activated row or Return in the search ends in choose, which closes the page.
 */
#include "screens/signin/CountryPickerScreen.h"

#include "theme/TextRoles.h"
#include "ui/Bars.h"
#include "ui/Button.h"
#include "ui/ListView.h"
#include "ui/Look.h"
#include "ui/Navigator.h"
#include "ui/Paint.h"
#include "ui/Text.h"
#include "ui/CleanKit.h"

#include <QAbstractListModel>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace quillmar::signin {

class CountryModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    // The list is flat: a valid parent is a row, and rows have no children.
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= m_rows.size())
            return {};
        const Country &country = m_rows[index.row()];
        // The spoken text is the same as the display text, for example "France, +33".
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
            return country.name + QStringLiteral(", +") + country.dial;
        // The ISO code is what the list view uses as a row's key, through setKeyRole.
        if (role == Qt::UserRole)
            return country.iso;
        return {};
    }
    // Swaps all rows within one model reset, so views drop what they knew about the old ones. A
    // reference to a country taken from rows() must not be kept across this call.
    void set(QList<Country> rows)
    {
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
    }
    const QList<Country> &rows() const { return m_rows; }

private:
    QList<Country> m_rows;
};

namespace {

// Flag, name (one line, cut), "+dial" in the outline colour, and a check on the current country.
class CountryRows : public ui::ListRowDelegate {
public:
    // The model is held by reference and the owner by pointer; the owner is there only to look up
    // the theme at painting time. currentIso decides which row gets the check.
    CountryRows(const CountryModel &model, const QWidget *owner, QString currentIso)
        : m_model(model), m_owner(owner), m_current(std::move(currentIso))
    {
    }
    int rowHeight(const QModelIndex &, int) const override { return CountryPickerScreen::kRowHeight; }
    void paintRow(QPainter &painter, const QRect &rect, const QModelIndex &index, const ui::ListRowState &state) const override
    {
        const Country &country = m_model.rows().at(index.row());
        const theme::ColorScheme scheme = ui::schemeOf(m_owner);
        const theme::TextTheme &type = ui::lookOf(m_owner).textTheme;
        // A pressed row is tinted more strongly than one that is hovered or is the current row of
        // a focused list.
        if (state.hovered || state.pressed || (state.current && state.focused))
            painter.fillRect(rect, ui::withOpacity(scheme.onSurface, state.pressed ? 0.1 : 0.06));
        QRectF box = QRectF(rect).adjusted(16, 0, -16, 0);
        ui::drawText(painter, QRectF(box.left(), box.top(), 36, box.height()), theme::TextRoles::bigSymbol(type), country.flag());
        double right = box.right();
        // The check takes 24 px and a gap of 8, so on this row the dial code moves 32 px to the
        // left.
        if (country.iso == m_current) {
            ui::drawIcon(painter, QRectF(right - 24, box.top(), 24, box.height()), QStringLiteral("check"), scheme.primary, 20);
            right -= 32;
        }
        const QString dial = QStringLiteral("+") + country.dial;
        const theme::TextStyle dialStyle = type.bodyMedium;
        const double dialWidth = ui::textSize(dialStyle, dial).width();
        ui::drawText(painter, QRectF(right - dialWidth, box.top(), dialWidth, box.height()), dialStyle, dial,
                     Qt::AlignRight | Qt::AlignVCenter, 1, scheme.outline);
        // The name gets what the flag and the dial code leave. In a row 360 px wide with the check
        // and a dial code of 40 px, it starts at 64 and is 312 - 40 - 12 - 64 = 196 px wide.
        const double nameLeft = box.left() + 48;
        ui::drawText(painter, QRectF(nameLeft, box.top(), right - dialWidth - 12 - nameLeft, box.height()), type.bodyLarge,
                     country.name, Qt::AlignLeft | Qt::AlignVCenter, 1, scheme.onSurface);
    }

private:
    const CountryModel &m_model;
    const QWidget *m_owner;
    QString m_current;
};

} // namespace

// Returns the countries that fit the query, or the whole list in its own order when the query is
// blank. A country fits if its name contains the query, its ISO code equals it, or its dial code
// starts with the digits in it. Letter case doesn't matter.
QList<Country> CountryPickerScreen::found(const QString &query)
{
    const QString wanted = query.trimmed().toLower();
    if (wanted.isEmpty())
        return countries();
    // Keeping only the digits lets "+44" and "44" find the same dial codes.
    QString digits;
    for (const QChar c : wanted)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits += c;
    QList<Country> fits;
    for (const Country &country : countries()) {
        if (country.name.toLower().contains(wanted) || country.iso.toLower() == wanted
            || (!digits.isEmpty() && country.dial.startsWith(digits)))
            fits.append(country);
    }
    // Names that begin with the query come first, then the rest, each group by name: for "ge",
    // Germany comes before Algeria.
    std::stable_sort(fits.begin(), fits.end(), [&](const Country &a, const Country &b) {
        const bool aStarts = a.name.toLower().startsWith(wanted);
        const bool bStarts = b.name.toLower().startsWith(wanted);
        if (aStarts != bStarts)
            return aStarts;
        return a.name < b.name;
    });
    return fits;
}

CountryPickerScreen::CountryPickerScreen(Country current, QWidget *parent)
    : QWidget(parent), m_current(std::move(current))
{
    ui::followTheme(this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *bar = new QWidget(this);
    bar->setFixedHeight(ui::AppBar::barHeight);
    auto *barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(4, 0, 16, 0);
    barRow->setSpacing(4);
    auto *back = new ui::IconButton(QStringLiteral("arrow_back"), QStringLiteral("Back"), bar);
    connect(back, &ui::Control::clicked, this, [this] {
        if (ui::Navigator *navigator = ui::Navigator::of(this))
            navigator->pop();
    });
    barRow->addWidget(back);
    m_search = new QLineEdit(bar);
    m_search->setObjectName(QStringLiteral("country-search"));
    m_search->setFrame(false);
    m_search->setPlaceholderText(QStringLiteral("Search country or code"));
    m_search->setAccessibleName(QStringLiteral("Search country or code"));
    m_search->setAttribute(Qt::WA_MacShowFocusRect, false);
    // Runs again on a theme change, so colours and font are set here and not once at construction.
    // The transparent base lets the bar's background show through the field.
    ui::followThemeColours(m_search, [this] {
        const theme::ColorScheme scheme = ui::schemeOf(this);
        QPalette palette = m_search->palette();
        palette.setColor(QPalette::Base, Qt::transparent);
        palette.setColor(QPalette::Text, scheme.onSurface);
        palette.setColor(QPalette::PlaceholderText, scheme.onSurfaceVariant);
        palette.setColor(QPalette::Highlight, ui::withOpacity(scheme.primary, 0.3));
        m_search->setPalette(palette);
        m_search->setFont(theme::TextRoles::fitted(ui::lookOf(this).textTheme.bodyLarge, 17).font());
    });
    connect(m_search, &QLineEdit::textChanged, this, &CountryPickerScreen::refresh);
    barRow->addWidget(m_search, 1);
    column->addWidget(bar);

    m_model = new CountryModel(this);
    m_list = new ui::ListView(this);
    m_list->setObjectName(QStringLiteral("country-list"));
    m_list->setKeyRole(Qt::UserRole);
    m_list->setModel(m_model);
    // The delegate keeps a reference to the model, so the model is created first. The current
    // country is fixed here for the life of the page.
    m_list->setDelegate(std::make_unique<CountryRows>(*m_model, this, m_current.iso));
    connect(m_list, &ui::ListView::rowClicked, this, &CountryPickerScreen::choose);
    connect(m_list, &ui::ListView::rowActivated, this, &CountryPickerScreen::choose);
    column->addWidget(m_list, 1);
    m_nothing = new ui::Text(kNothing, ui::Text::Role::bodyLarge, this);
    m_nothing->setColorRole(&theme::ColorScheme::outline);
    m_nothing->setAlignment(Qt::AlignCenter);
    m_nothing->hide();
    // The list and this line have the same stretch and only one is visible at a time, so they fill
    // the same space in turn.
    column->addWidget(m_nothing, 1);
    // Return in the search picks the first country found.
    connect(m_search, &QLineEdit::returnPressed, this, [this] {
        if (m_model->rowCount() > 0)
            choose(0);
    });
    // The search is still empty, so this fills the list with all countries. It needs the model,
    // the list and the empty line to exist, hence its place at the end.
    refresh();
}

QList<Country> CountryPickerScreen::shown() const
{
    return m_model->rows();
}

// Scrolls back to the top after each change, as the best matches are there and an old position
// means nothing in a new list.
void CountryPickerScreen::refresh()
{
    m_model->set(found(m_search->text()));
    const bool none = m_model->rowCount() == 0;
    m_list->setVisible(!none);
    m_nothing->setVisible(none);
    m_list->scrollToTop();
}

// The row counts within the filtered list now shown, not within all countries. A row outside it is
// ignored. The page closes with the ISO code as its result, whereas the back button passes no
// value.
void CountryPickerScreen::choose(int row)
{
    if (row < 0 || row >= m_model->rowCount())
        return;
    if (ui::Navigator *navigator = ui::Navigator::of(this))
        navigator->pop(QVariant(m_model->rows().at(row).iso));
}

void CountryPickerScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The focus is set once the event loop runs again, after this show event has been handled.
    // With m_search as the context the call is dropped if the field is gone by then. This happens
    // on each showing, so the user can type at once.
    QTimer::singleShot(0, m_search, [search = m_search] { search->setFocus(Qt::OtherFocusReason); });
}

void CountryPickerScreen::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), ui::schemeOf(this).surface);
}

} // namespace quillmar::signin
