#pragma once

#include "ui/ScrollArea.h"
// The scrolling column of rows the composer's panels are built on (the inline results, the
// reply keyboard, the command suggestions and the bot menu), and the rebuilding of its rows.

#include <QList>
#include <QMargins>
#include <QWidget>

#include <utility>

class QVBoxLayout;

namespace quillmar::chat {

// A frameless scroll area in `owner`, vertical only, around a widget holding one column with
// `margins` and no spacing. Neither the viewport nor the column fills its background: the owner
// paints the surface behind them. Where the scroll area stands is the owner's to say.
struct PanelColumn {
    ui::ScrollArea *scroll = nullptr;
    QWidget *inner = nullptr;
    QVBoxLayout *column = nullptr;
};
PanelColumn makePanelColumn(QWidget *owner, const QMargins &margins);

// Takes the rows out of use before a rebuild. A row may be the one reporting the pick that led
// here: it is hidden now and goes once its event is over.
template<typename Row>
void retireRows(QList<Row *> &rows)
{
    for (QWidget *row : std::as_const(rows)) {
        row->hide();
        row->deleteLater();
    }
    rows.clear();
}

} // namespace quillmar::chat
