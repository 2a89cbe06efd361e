#pragma once
// The composer field's formatting verbs: marks put around the selected words (or taken away when
// they are already there) and "> " put in front of the selected lines (or taken away). The text
// is always the markup itself; the verbs change the text and the selection, nothing else.
//
// The verbs work on a value (text and selection, positions in UTF-16 code units) so they can be
// checked without a field; FormattingController applies them to a QPlainTextEdit, as one undo step.

#include <QObject>
#include <QString>

class QPlainTextEdit;

namespace quillmar::text {

struct TextValue {
    QString text;
    int base = -1;   // the selection's anchor; -1 when the field has no selection
    int extent = -1; // its moving end; equal to base for a caret
    bool valid() const { return base >= 0 && extent >= 0; }
    bool operator==(const TextValue &) const = default;
};

// Unchanged when the selection is invalid, collapsed or only white space.
TextValue wrapSelection(const TextValue &value, const QString &opening, const QString &closing);
// Unchanged when the selection is invalid; a caret quotes its line.
TextValue quoteSelection(const TextValue &value);

class FormattingController : public QObject {
    Q_OBJECT
public:
    explicit FormattingController(QPlainTextEdit *field);

    TextValue value() const;
    void setValue(const TextValue &value);
    void wrapSelection(const QString &opening, const QString &closing);
    void quoteSelection();

private:
    QPlainTextEdit *m_field;
};

} // namespace quillmar::text
