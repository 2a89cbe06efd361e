#pragma once
// The kit's scrolling area for what is not a page of sections (ScrollPage): a strip of chips or
// tools, a sheet's list, a panel's column. It is a QScrollArea without a frame; the places that
// use it set what else they need (resizing content, bars, bounce) as on any scroll area.

#include <QScrollArea>

namespace quillmar::ui {

class ScrollArea : public QScrollArea {
    Q_OBJECT
public:
    explicit ScrollArea(QWidget *parent = nullptr);
};

} // namespace quillmar::ui
