#pragma once

#include "ui/ScrollArea.h"
// The formatting strip above the composer's field and the link dialog.
//
// FormatStrip follows a FormattingController: while the field holds a selection that is not only
// white space it is a 56 px row of eight chips (Bold, Italic, Underline, Strike, Mono, Hidden,
// Quote, Link) that scrolls sideways when narrow; otherwise it has no height. Each change of its
// height takes 140 ms, easing out, with the row held at the strip's bottom edge.
//
// askLink asks for the address the selected words link to ("Link these words to", starting with
// "https://") and links them with wrapSelection, so the whole insert is one undo step.

#include <QCoro/QCoroTask>
#include <QWidget>

class QVariantAnimation;

namespace quillmar::text {

class FormattingController;

class FormatStrip : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 56;

    explicit FormatStrip(FormattingController &controller, QWidget *parent = nullptr);

    // Whether the strip shows its chips now (its height may still be moving).
    bool isShown() const { return m_shown; }
    // The chip by its label ("Bold" ... "Link").
    QWidget *chip(const QString &label) const;
    QList<QWidget *> chips() const;

    QSize sizeHint() const override { return {0, m_shown ? kHeight : 0}; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void follow();
    void place();

    FormattingController &m_controller;
    ui::ScrollArea *m_scroll;
    QVariantAnimation *m_height;
    bool m_shown = false;
};

// The dialog over the field's navigator; does nothing without one or without a selection.
QCoro::Task<> askLink(FormattingController &controller);

} // namespace quillmar::text
