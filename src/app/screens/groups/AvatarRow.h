#pragma once
// A tappable row of a settings card for a chat or a bot: its avatar (radius 20), its name on one
// line (16, medium) above a second line, and a chevron. The accessible name is the name and the
// description the second line.

#include "widgets/SectionCard.h"

#include <QColor>
#include <QString>

#include <optional>

namespace quillmar {

class PhotoLoader;

class AvatarRow : public widgets::CardRow {
    Q_OBJECT
public:
    AvatarRow(QString name, std::optional<QString> photoUrl, QString line, PhotoLoader &photos, QWidget *parent = nullptr);
    QString name() const { return m_name; }
    QString line() const { return m_line; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_name;
    QString m_line;
};

// The round badge of an empty list: a tinted disc (`tint` at `fill` opacity; the primary colour
// when none) holding an icon in the tint.
class IconDisc : public QWidget {
    Q_OBJECT
public:
    IconDisc(QString icon, int side, int iconSize, double fill, std::optional<QColor> tint = std::nullopt,
             QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_icon;
    int m_iconSize;
    double m_fill;
    std::optional<QColor> m_tint;
};

} // namespace quillmar
