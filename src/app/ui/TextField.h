#pragma once
// The outlined text field: a floating label that rests inside the box and floats onto its top edge
// (with a gap cut in the outline) when the field has focus or text, a hint shown while the label
// floats over an empty field (or always when there is no label), and helper or error text under
// the box wrapping to at most 3 lines. An error text replaces the helper and colours the outline.
// Everything it shows is plain text.

#include "theme/Theme.h"

#include <QLineEdit>
#include <QWidget>

#include <optional>

class QVariantAnimation;

namespace quillmar::ui {

class TextField : public QWidget {
    Q_OBJECT
public:
    enum class State { Idle, Hovered, Focused, Error, FocusedError, Disabled };

    explicit TextField(QWidget *parent = nullptr);

    QLineEdit *lineEdit() const { return m_edit; }
    QString text() const { return m_edit->text(); }
    void setText(const QString &text) { m_edit->setText(text); }
    void setLabel(const QString &label);
    void setHint(const QString &hint);
    void setHelperText(const QString &helper);
    void setErrorText(const QString &error); // empty: no error
    void setObscured(bool obscured);          // a password field
    // The style of the typed text and the hint in place of the theme's (large digits of a code).
    void setTextStyle(std::optional<theme::TextStyle> style);
    // The typed text and the hint centred. While the field is empty its caret stands just before
    // the hint, never over it.
    void setCentred(bool centred);
    // An icon in front of the text inside the box (none by default).
    void setLeadingIcon(const QString &name);
    // A "typed/limit" counter under the box, at its right, for a field with a length limit.
    void setCounterShown(bool shown);
    QString counterText() const; // empty without a counter
    // Where the hint is drawn (in the field's coordinates).
    QRectF hintRect() const;
    QString label() const { return m_label; }
    QString errorText() const { return m_error; }

    State state() const;
    bool isLabelFloating() const;   // where the label is going (the animation may still run)
    double labelProgress() const { return m_float; } // 0 inside .. 1 floating
    bool isHintVisible() const;
    QString supportingText() const; // what is written under the box: the error, else the helper
    QColor outlineColour() const;
    double outlineWidth() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

    static constexpr int boxHeight = 56;

signals:
    void textChanged(const QString &text);
    void submitted();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void refresh();
    void placeEdit();
    int supportingHeight(int width) const;

    QLineEdit *m_edit;
    double textLeft() const;

    QString m_label, m_hint, m_helper, m_error, m_leading;
    bool m_counter = false;
    double m_float = 0;
    bool m_hovered = false;
    bool m_centred = false;
    std::optional<theme::TextStyle> m_textStyle;
    QVariantAnimation *m_floatMotion;
};

} // namespace quillmar::ui
