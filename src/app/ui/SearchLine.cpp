/*
 * Builds a line edit that takes its colours, font and icon from the current theme. The constructor
 * applies the options once and then calls followTheme, which is also connected to the theme's
 * change signal, so the first look and later ones come from the same code.
 */
#include "ui/SearchLine.h"

#include "theme/Theme.h"
#include "ui/Paint.h"

#include <QAction>
#include <QPainter>
#include <QPixmap>

namespace quillmar::ui {

namespace {

QIcon magnifierIcon(const QColor &ink)
{
    QPixmap picture(20, 20);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    drawIcon(painter, QRectF(0, 0, 20, 20), QStringLiteral("search"), ink, 20);
    // The painter must let go of the pixmap before it is copied into the icon.
    painter.end();
    return QIcon(picture);
}

} // namespace

SearchLine::SearchLine(const SearchLineOptions &options, QWidget *parent) : QLineEdit(parent)
{
    setPlaceholderText(options.placeholder);
    setClearButtonEnabled(true);
    setFixedHeight(options.height);
    setFrame(false);
    // Added with an empty icon and before followTheme, which draws the real one; added later it
    // would stay blank until the next theme change.
    if (options.magnifier)
        m_magnifier = addAction(QIcon(), QLineEdit::LeadingPosition);
    followTheme();
    connect(&theme::CurrentTheme::instance(), &theme::CurrentTheme::changed, this, &SearchLine::followTheme);
}

void SearchLine::followTheme()
{
    const theme::Theme &theme = theme::CurrentTheme::instance().theme();
    const auto &scheme = theme.scheme;
    QPalette colours = palette();
    colours.setColor(QPalette::Base, scheme.surfaceContainerHigh);
    colours.setColor(QPalette::Text, scheme.onSurface);
    colours.setColor(QPalette::PlaceholderText, scheme.onSurfaceVariant);
    colours.setColor(QPalette::Highlight, scheme.primary);
    colours.setColor(QPalette::HighlightedText, scheme.onPrimary);
    setPalette(colours);
    setFont(theme.textTheme.bodyLarge.font());
    setTextMargins(4, 0, 4, 0);
    if (m_magnifier)
        m_magnifier->setIcon(magnifierIcon(scheme.onSurfaceVariant));
}

} // namespace quillmar::ui
