#pragma once
// A tappable row of a settings card for a chat or a bot: its avatar (radius 20), its name on one
// line (16, medium) above a second line, and a chevron. The accessible name is the name and the
// description the second line.

#include "ui/Control.h"

#include <QString>

#include <optional>

namespace quillmar {

class PhotoLoader;

class AvatarRow : public ui::Control {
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

} // namespace quillmar
