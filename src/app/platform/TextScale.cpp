/*
 * Turns the desktop's general font size into a text factor and announces real changes of it. The
 * font is read at construction and again whenever the application's font changes; a held factor
 * covers the desktop's. Both ways of changing take the old factor first, change the state, then
 * let apply() compare.
 */
#include "platform/TextScale.h"

#include <QEvent>
#include <QFontDatabase>
#include <QGuiApplication>

#include <algorithm>

namespace quillmar {

namespace {

bool desktopHasFonts()
{
    const QString platform = QGuiApplication::platformName();
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) && platform != QLatin1String("offscreen")
           && platform != QLatin1String("minimal");
}

} // namespace

TextScale::TextScale()
{
    refresh();
    // A new desktop font reaches the application as a change of its font.
    if (auto *gui = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        gui->installEventFilter(this);
}

TextScale &TextScale::app()
{
    static TextScale *scale = new TextScale;
    return *scale;
}

double TextScale::desktopFactorFor(double pointSize)
{
    // At the usual 10 points, 12 gives 1.2, while 8 gives 0.8 and is raised to 1.0. A font sized
    // in pixels reports -1 point and also gives 1.0.
    return pointSize > 0 ? std::max(1.0, pointSize / kUsualPointSize) : 1.0;
}

void TextScale::hold(std::optional<double> held)
{
    const double before = factor();
    m_held = held;
    apply(before);
}

bool TextScale::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == QCoreApplication::instance() && event->type() == QEvent::ApplicationFontChange) {
        const double before = factor();
        // Read even while a factor is held: factor() then stays the same and nothing is emitted,
        // but letting go of it lands on the current font.
        refresh();
        apply(before);
    }
    // False lets the event travel on to the application itself.
    return false;
}

void TextScale::refresh()
{
    m_desktop = desktopHasFonts() ? desktopFactorFor(QFontDatabase::systemFont(QFontDatabase::GeneralFont).pointSizeF())
                                  : 1.0;
}

void TextScale::apply(double before)
{
    if (factor() != before)
        Q_EMIT changed(factor());
}

} // namespace quillmar
