#include "widgets/SeamPage.h"

#include "ui/Look.h"

#include <QPainter>

namespace quillmar {

SeamPage::SeamPage(QString title, QString detail, QWidget *parent)
    : PlaceholderPage(std::move(title), std::move(detail), nullptr, parent)
{
    setAutoFillBackground(false);
    ui::followTheme(this);
}

void SeamPage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), ui::schemeOf(this).surface);
}

} // namespace quillmar
