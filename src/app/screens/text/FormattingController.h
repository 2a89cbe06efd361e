#pragma once
// The composer field's formatting: marks put around the selected words (or taken away when they
// are already there), "> " put in front of the selected lines (or taken away), a link made of the
// selected words, and the live styling of the markup while it is typed. The text is always the
// markup itself: the verbs change the text and the selection, the styling only the formats.
//
// The verbs work on a value (text and selection, positions in UTF-16 code units) so they can be
// checked without a field; FormattingController applies them to a QPlainTextEdit, as one undo step.
//
// The styling is a QSyntaxHighlighter on the field's document (MarkupHighlighter). Its runs are
// worked out over the whole text, since marks and quotes span lines; each block takes its slice
// of them, and only the blocks whose slice changed are formatted again. A text without "> " and
// without any mark character is left to the field's ordinary rendering, without a mark search.
// Formatting is no edit: the document's signals stay quiet for every pass the highlighter starts
// itself, so the field's text listeners never hear of one.

#include <QList>
#include <QObject>
#include <QString>
#include <QSyntaxHighlighter>

#include <optional>
#include <vector>

class QAction;
class QMenu;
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
// The selection linked to the address the link dialog answered: trimmed; nothing for an empty
// answer, "https://" alone, or an address holding white space or a parenthesis; "https://" put in
// front of an address without http, https, mailto or tel (in any letter case). Words already
// linked to that address lose the link.
TextValue linkSelection(const TextValue &value, const QString &answer);

// How one run of the field's text is drawn.
struct RunStyle {
    enum class Kind { text, mark, quoteMark, quoteBody };
    Kind kind = Kind::text;
    // What the marks around a text run give it (never set on marks).
    bool bold = false, italic = false, underline = false, strike = false, mono = false, spoiler = false,
         link = false;
    bool plain() const { return *this == RunStyle{}; }
    bool operator==(const RunStyle &) const = default;
};

struct StyledRun {
    int start = 0;
    int length = 0;
    RunStyle style;
    bool operator==(const StyledRun &) const = default;
};

// The styled runs of the field's text, in order, together spelling the text exactly; none when
// the text takes the ordinary rendering (no "> " and no mark character: no mark search is made).
// With "> " anywhere only the quote lines are styled.
std::optional<std::vector<StyledRun>> markupRuns(const QString &text);

// The field's live styling (see above).
class MarkupHighlighter : public QSyntaxHighlighter {
    Q_OBJECT
public:
    explicit MarkupHighlighter(QPlainTextEdit *field);
    ~MarkupHighlighter() override;

    // Formats the whole text again (after a theme change), quietly.
    void restyle();
    // Formats again every block whose text or slice changed since it was last formatted; for an
    // edit made while the document reports another (the composer's length cut).
    void refresh();
    // How many times the runs were worked out with a mark search, and how many blocks were
    // formatted: what the tests and the benchmark look at.
    int searches() const { return m_searches; }
    int blocksFormatted() const { return m_blocksFormatted; }

protected:
    void highlightBlock(const QString &text) override;

private:
    void ensureRuns();
    void restyleChanged();
    QTextCharFormat formatOf(const RunStyle &style) const;

    QPlainTextEdit *m_field;
    bool m_stale = true;
    std::vector<StyledRun> m_runs; // empty for the ordinary rendering
    int m_searches = 0;
    int m_blocksFormatted = 0;
};

// The field's standard text menu, tidied: every standard entry (undo, cut, copy, paste, delete,
// select all, Qt's own submenus, separators) stays; of the other entries only those whose label
// holds "translat" in any letter case. The entries that stay keep their order.
struct TextMenuEntry {
    bool standard = true;
    QString label;
    bool operator==(const TextMenuEntry &) const = default;
};
QList<TextMenuEntry> tidyTextMenu(const QList<TextMenuEntry> &entries);
// The same on a menu made by createStandardContextMenu: the entries that go are removed.
void tidyTextMenu(QMenu *menu);

class FormattingController : public QObject {
    Q_OBJECT
public:
    explicit FormattingController(QPlainTextEdit *field);

    QPlainTextEdit &field() const { return *m_field; }
    MarkupHighlighter &highlighter() const { return *m_highlighter; }
    TextValue value() const;
    void setValue(const TextValue &value);
    void wrapSelection(const QString &opening, const QString &closing);
    void quoteSelection();

signals:
    // The text or the selection changed.
    void changed();

private:
    QPlainTextEdit *m_field;
    MarkupHighlighter *m_highlighter;
};

} // namespace quillmar::text
