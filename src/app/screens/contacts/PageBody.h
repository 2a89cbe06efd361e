#pragma once
// The contacts pages rebuild their whole body when what they show changes: the new body takes the
// old one's place in the page's column, stretched to fill it, and the old one goes once the event
// loop is back (a button of it may be what was pressed).

#include <QVBoxLayout>
#include <QWidget>

namespace quillmar {

inline void replaceBody(QWidget *page, QWidget *&body, QWidget *next)
{
    QWidget *old = body;
    body = next;
    auto *column = static_cast<QVBoxLayout *>(page->layout());
    column->addWidget(next);
    column->setStretchFactor(next, 1);
    next->show();
    if (old) {
        old->hide();
        old->deleteLater();
    }
}

} // namespace quillmar
