#include "screens/groups/PeopleList.h"

#include "media/PhotoLoader.h"
#include "screens/groups/AdminKit.h"
#include "theme/Theme.h"
#include "ui/Look.h"
#include "ui/Menu.h"
#include "ui/Paint.h"
#include "widgets/Avatar.h"

#include <QPainter>
#include <QPainterPath>

namespace quillmar::groups {

QVariant PeopleModel::data(const QModelIndex &index, int role) const
{
    const PersonRow *row = at(index.row());
    if (!index.isValid() || !row)
        return {};
    if (role == kKeyRole)
        return QString::number(row->user.id);
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return row->chip.isEmpty() ? row->name : row->name + QStringLiteral(", ") + row->chip;
    return {};
}

void PeopleModel::setRows(QList<PersonRow> rows)
{
    bool samePeople = rows.size() == m_rows.size();
    for (qsizetype i = 0; samePeople && i < rows.size(); ++i)
        samePeople = rows.at(i).user.id == m_rows.at(i).user.id;
    if (!samePeople) {
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
        return;
    }
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (rows.at(i) == m_rows.at(i))
            continue;
        m_rows[i] = rows.at(i);
        const QModelIndex changed = index(int(i));
        Q_EMIT dataChanged(changed, changed);
    }
}

namespace {

class PeopleRows : public ui::ListRowDelegate {
public:
    PeopleRows(const PeopleModel &model, PhotoLoader &photos, QWidget *view, int endRoom)
        : m_model(model), m_photos(photos), m_view(view), m_endRoom(endRoom)
    {
    }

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
        QPainterPath circle;
        circle.addEllipse(avatar);
        QPixmap photo;
        if (const std::optional<QString> address = widgets::Avatar::photoAddressFor(person->user.photoUrl, 18))
            photo = m_photos.photo(*address, (avatar.size() * painter.device()->devicePixelRatioF()).toSize());
        if (!photo.isNull()) {
            painter.save();
            painter.setClipPath(circle);
            painter.drawPixmap(avatar, photo, QRectF(photo.rect()));
            painter.restore();
        } else {
            painter.fillPath(circle, widgets::Avatar::fillColour(scheme, std::nullopt));
            ui::drawText(painter, avatar, look.textTheme.titleSmall.withWeight(600),
                         widgets::Avatar::initialOf(person->user.displayName()), Qt::AlignCenter, 1,
                         widgets::Avatar::inkColour(scheme, std::nullopt));
        }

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
    new ui::RightClick(viewport(), [this](QPoint windowPos) {
        const QPoint at = viewport()->mapFrom(window(), windowPos);
        if (const PersonRow *person = m_model.at(rowAt(at)))
            emit personMenu(person->user.id, windowPos);
    });
    connect(&photos, &PhotoLoader::loaded, viewport(), [this] { viewport()->update(); });
}

int PeopleList::contentHeight() const
{
    return int(m_model.rows().size()) * kRowHeight + (m_model.rows().isEmpty() ? 0 : m_endRoom);
}

} // namespace quillmar::groups
