/*
 * Shows people as painted rows of one fixed height, fed by a model that builds a row's contents
 * only when something asks for them. New data enters through setRows, which wraps a finished list
 * as a Source, or through setSource directly; both end in the same comparison of ids that chooses
 * between a full reset and updates to single rows. The delegate and the click handlers read rows
 * back through at(), which fills the cache m_made on first use. The list turns clicks on rows into
 * signals that carry the user's id, not the row number.
 */
#include "screens/groups/PeopleList.h"

#include "media/PhotoLoader.h"
#include "screens/groups/AdminKit.h"
#include "theme/Theme.h"
#include "ui/Look.h"
#include "ui/Menu.h"
#include "ui/Paint.h"
#include "widgets/Avatar.h"

#include <QPainter>

namespace quillmar::groups {

QVariant PeopleModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_ids.size()))
        return {};
    if (role == kKeyRole) // known without making the row
        return QString::number(m_ids.at(index.row()));
    const PersonRow *row = at(index.row());
    if (!row)
        return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return row->chip.isEmpty() ? row->name : row->name + QStringLiteral(", ") + row->chip;
    return {};
}

void PeopleModel::setRows(QList<PersonRow> rows)
{
    QList<qint64> ids;
    ids.reserve(rows.size());
    for (const PersonRow &row : std::as_const(rows))
        ids.append(row.user.id);
    // Both closures share this one list, so it lives as long as the model keeps `make`, and
    // copying the functions does not copy the rows.
    auto given = std::make_shared<QList<PersonRow>>(std::move(rows));
    Source source;
    source.ids = std::move(ids);
    source.make = [given](int row) { return given->at(row); };
    // Rows already made are compared with the new ones; the others are made from the new list.
    source.changed = [this, given](int row) {
        // Runs while m_made still holds the old rows, so this compares old with new. A row that
        // was never made has nothing to compare and counts as changed.
        const auto made = m_made.find(row);
        return made == m_made.end() || !(made->second == given->at(row));
    };
    setSource(std::move(source));
}

void PeopleModel::setSource(Source source)
{
    // Order counts as well as membership: going from ids 7, 9 to 9, 7 resets, because cached rows
    // are stored by position and would otherwise show the wrong person.
    if (source.ids != m_ids) {
        beginResetModel();
        m_ids = std::move(source.ids);
        m_make = std::move(source.make);
        m_made.clear();
        endResetModel();
        return;
    }
    QList<int> changed;
    // Without a `changed` function every row is taken as changed.
    for (int row = 0; row < int(m_ids.size()); ++row)
        if (!source.changed || source.changed(row))
            changed.append(row);
    // The new maker has to be in place before the signals below, since a listener may ask for the
    // row at once and would otherwise cache the old contents again.
    m_make = std::move(source.make);
    for (const int row : std::as_const(changed)) {
        m_made.erase(row);
        const QModelIndex at = index(row);
        Q_EMIT dataChanged(at, at);
    }
    // Rows not made yet are made from the new source when asked; made rows that did not change
    // stay as they are.
}

QList<PersonRow> PeopleModel::rows() const
{
    QList<PersonRow> all;
    all.reserve(m_ids.size());
    for (int row = 0; row < int(m_ids.size()); ++row)
        all.append(*at(row));
    return all;
}

// Makes the row on first request and keeps it. The pointer survives the making of other rows, as
// unordered_map does not move its elements, but not a reset or a change of that row, so use it at
// once and don't store it. Rows out of range, such as -1, give null.
const PersonRow *PeopleModel::at(int row) const
{
    if (row < 0 || row >= int(m_ids.size()) || !m_make)
        return nullptr;
    auto made = m_made.find(row);
    if (made == m_made.end())
        made = m_made.emplace(row, m_make(row)).first;
    return &made->second;
}

namespace {

class PeopleRows : public ui::ListRowDelegate {
public:
    PeopleRows(const PeopleModel &model, PhotoLoader &photos, QWidget *view, int endRoom)
        : m_model(model), m_photos(photos), m_view(view), m_endRoom(endRoom)
    {
    }

    // The last row carries the free end space in its own height. Painting uses only the top
    // kRowHeight of it, so the highlight does not stretch into that space.
    int rowHeight(const QModelIndex &index, int) const override
    {
        return PeopleList::kRowHeight + (index.row() == m_model.rowCount() - 1 ? m_endRoom : 0);
    }

    void paintRow(QPainter &painter, const QRect &rect, const QModelIndex &index, const ui::ListRowState &state) const override
    {
        const PersonRow *person = m_model.at(index.row());
        if (!person)
            return;
        const theme::ColorScheme scheme = ui::schemeOf(m_view);
        const theme::Theme &look = ui::lookOf(m_view);
        const QRectF row(rect.left(), rect.top(), rect.width(), PeopleList::kRowHeight);
        painter.setRenderHint(QPainter::Antialiasing);
        if (state.pressed || state.hovered || (state.current && state.focused))
            painter.fillRect(row, ui::withOpacity(scheme.onSurface, state.pressed ? 0.10 : 0.05));

        const QRectF avatar(row.left() + 14, row.center().y() - 18, 36, 36);
        widgets::Avatar::paintPerson(painter, avatar, scheme, look.textTheme.titleSmall.withWeight(600),
                                     person->user.displayName(), person->user.photoUrl, m_photos);

        // The text gets what the chip leaves. In a row 400 wide the avatar ends at 50 and text
        // starts at 64; without a chip it may run to 386, while a chip 60 wide starts at 326 and
        // ends the text at 318.
        double right = row.right() - 14;
        if (!person->chip.isEmpty()) {
            const QSizeF chip = roleChipSize(m_view, person->chip);
            const QRectF chipRect(right - chip.width(), row.center().y() - chip.height() / 2, chip.width(), chip.height());
            paintRoleChip(painter, chipRect, m_view, person->chip);
            right = chipRect.left() - 8;
        }
        const double left = avatar.right() + 14;
        const QRectF text(left, row.top(), right - left, row.height());
        const theme::TextStyle nameStyle = look.textTheme.bodyLarge.withColor(scheme.onSurface);
        if (person->subtitle.isEmpty()) {
            ui::drawText(painter, text, nameStyle, person->name);
        } else {
            ui::drawText(painter, QRectF(left, row.top() + 8, text.width(), 22), nameStyle, person->name);
            ui::drawText(painter, QRectF(left, row.top() + 29, text.width(), 18),
                         look.textTheme.bodySmall.withColor(scheme.onSurfaceVariant), person->subtitle);
        }
    }

private:
    const PeopleModel &m_model;
    PhotoLoader &m_photos;
    QWidget *m_view;
    int m_endRoom;
};

} // namespace

PeopleList::PeopleList(PhotoLoader &photos, int endRoom, QWidget *parent) : ui::ListView(parent), m_endRoom(endRoom)
{
    setObjectName(QStringLiteral("people-list"));
    setFrameShape(QFrame::NoFrame);
    setModel(&m_model);
    setKeyRole(PeopleModel::kKeyRole);
    setDelegate(std::make_unique<PeopleRows>(m_model, photos, this, endRoom));
    viewport()->setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground);
    ui::followTheme(this);
    connect(this, &ui::ListView::rowClicked, this, [this](int row) {
        if (const PersonRow *person = m_model.at(row))
            emit personTapped(person->user.id);
    });
    connect(this, &ui::ListView::rowActivated, this, [this](int row) {
        if (const PersonRow *person = m_model.at(row))
            emit personTapped(person->user.id);
    });
    // The click arrives in window coordinates, so it is mapped to the viewport to find the row,
    // while the signal passes on the window position for placing a menu. A click that hits no row
    // finds no person and emits nothing.
    new ui::RightClick(viewport(), [this](QPoint windowPos) {
        const QPoint at = viewport()->mapFrom(window(), windowPos);
        if (const PersonRow *person = m_model.at(rowAt(at)))
            emit personMenu(person->user.id, windowPos);
    });
    // The signal is not matched to a row here, so any loaded photo repaints the visible area.
    connect(&photos, &PhotoLoader::loaded, viewport(), [this] { viewport()->update(); });
}

// Must agree with the delegate's rowHeight: 3 rows with an end space of 80 take 3 * 56 + 80 = 248,
// and an empty list takes 0 because no last row exists to carry the space.
int PeopleList::contentHeight() const
{
    const int count = m_model.rowCount();
    return count * kRowHeight + (count == 0 ? 0 : m_endRoom);
}

} // namespace quillmar::groups
