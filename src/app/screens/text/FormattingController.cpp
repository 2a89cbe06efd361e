/*
 * Edits marked-up text through plain values and colours the marks in the field as it changes. The
 * free functions take a text with its selection and return a new one, without touching a widget;
 * FormattingController reads the field into such a value and writes the result back.
 * MarkupHighlighter searches the whole text at most once per edit, keeps the resulting runs, and
 * gives each block its slice of them. That slice is stored with the block, so a later pass can
 * tell which blocks really need new formats. The last part trims the field's context menu.
 */
#include "screens/text/FormattingController.h"

#include "theme/Theme.h"
#include "util/Markup.h"

#include <QAction>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace quillmar::text {

// Toggles a pair of marks around the selection. With "**", "say hi now" and "hi" selected (4 to 6)
// give "say **hi** now" with 6 to 8 selected; the same call again finds the marks on both sides
// and restores the first text. The words stay selected without their marks, which is what makes
// the second call work. An empty or invalid selection returns the value as it was, which callers
// take as "nothing to do".
TextValue wrapSelection(const TextValue &value, const QString &opening, const QString &closing)
{
    if (!value.valid() || value.base == value.extent)
        return value;
    const int start = std::min(value.base, value.extent);
    const int end = std::max(value.base, value.extent);
    const QString before = value.text.left(start);
    const QString selected = value.text.mid(start, end - start);
    const QString after = value.text.mid(end);
    const int open = int(opening.size());
    if (before.endsWith(opening) && after.startsWith(closing)) {
        // Already marked: the marks go.
        TextValue next;
        // Only the opening mark lies before the selection, so both ends move back by its length
        // alone: 6 to 8 becomes 4 to 6.
        next.text = before.left(before.size() - open) + selected + after.mid(closing.size());
        next.base = start - open;
        next.extent = end - open;
        return next;
    }
    const QString words = markup::trimmed(selected);
    if (words.isEmpty())
        return value;
    // White space at the ends stays outside the marks. Selecting " hi " at 3 to 7 in "say hi now"
    // gives lead 1, so the words start at 3 + 1 + 2 = 6 in the new text. This arithmetic needs
    // isSpace and trimmed to agree on what white space is.
    int lead = 0;
    while (lead < selected.size() && markup::isSpace(selected[lead]))
        ++lead;
    const QString leading = selected.left(lead);
    const QString trailing = selected.mid(lead + words.size());
    TextValue next;
    next.text = before + leading + opening + words + closing + trailing + after;
    next.base = start + lead + open;
    next.extent = next.base + int(words.size());
    return next;
}

// Quotes or unquotes every line the selection touches, then selects those whole lines. The choice
// is made once for all of them: "> a" with "b" below gets the missing mark on "b" only, and a
// second call, finding both quoted, takes both marks away.
TextValue quoteSelection(const TextValue &value)
{
    if (!value.valid())
        return value;
    const QString &text = value.text;
    const int start = std::min(value.base, value.extent);
    const int end = std::max(value.base, value.extent);
    const bool collapsed = start == end;
    int lineStart = 0;
    if (start > 0) {
        // Searching from start - 1 finds a line break directly before the selection, so a caret at
        // the start of a line stays in that line. At 0 the search is skipped, since lastIndexOf
        // takes -1 as the end of the text.
        const qsizetype cut = text.lastIndexOf(QLatin1Char('\n'), start - 1);
        lineStart = cut < 0 ? 0 : int(cut) + 1;
    }
    // A selection ending just after a line break must not draw in the next line. In "ab\ncd" with
    // 0 to 3 selected the search starts at 2 and finds the break there, so only "ab" is quoted. A
    // bare caret searches from its own position.
    const qsizetype from = collapsed ? end : std::max(0, end - 1);
    qsizetype found = text.indexOf(QLatin1Char('\n'), from);
    int lineEnd = found < 0 ? int(text.size()) : int(found);
    if (lineEnd < lineStart)
        lineStart = lineEnd;
    QStringList lines = text.mid(lineStart, lineEnd - lineStart).split(QLatin1Char('\n'));
    const QString mark = QStringLiteral("> ");
    bool allQuoted = true;
    // Blank lines have no say in the choice and get no mark, so a quote with an empty line in the
    // middle can still be taken off as a whole.
    for (const QString &line : lines)
        if (!markup::trimmed(line).isEmpty() && !line.startsWith(mark))
            allQuoted = false;
    for (QString &line : lines) {
        if (allQuoted) {
            if (line.startsWith(mark))
                line.remove(0, 2);
        } else if (!markup::trimmed(line).isEmpty() && !line.startsWith(mark)) {
            line.prepend(mark);
        }
    }
    const QString joined = lines.join(QLatin1Char('\n'));
    TextValue next;
    next.text = text.left(lineStart) + joined + text.mid(lineEnd);
    next.base = lineStart;
    next.extent = lineStart + int(joined.size());
    return next;
}

TextValue linkSelection(const TextValue &value, const QString &answer)
{
    QString url = markup::trimmed(answer);
    if (url.isEmpty() || url == QLatin1String("https://"))
        return value;
    static const QRegularExpression scheme(QStringLiteral("^(?:https?://|mailto:|tel:)"),
                                           QRegularExpression::CaseInsensitiveOption);
    if (!scheme.match(url).hasMatch())
        url.prepend(QStringLiteral("https://"));
    // The address is written between parentheses, where a space or a parenthesis of its own would
    // blur where the link ends. Such an address is refused and the text stays as it was.
    for (const QChar c : std::as_const(url))
        if (markup::isSpace(c) || c == u'(' || c == u')')
            return value;
    return wrapSelection(value, QStringLiteral("["), QStringLiteral("](") + url + u')');
}

// ---- the runs ----------------------------------------------------------------------------------

namespace {

// A cheap look that spares ordinary text the mark search. A new kind of mark has to have its first
// character listed here, or texts with only that mark would never be searched.
bool hasMarkCharacter(const QString &text)
{
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'*': case u'_': case u'^': case u'~': case u'`': case u'|': case u'[':
            return true;
        default:
            break;
        }
    }
    return false;
}

// Appends a run and keeps the list in its normal form: no empty runs, and neighbours of equal
// style joined. Callers must add from left to right without gaps, since sliceOf searches the list
// by position and the highlighter compares slices for equality.
void add(std::vector<StyledRun> &out, int start, int length, const RunStyle &style)
{
    if (length <= 0)
        return;
    if (!out.empty() && out.back().style == style && out.back().start + out.back().length == start) {
        out.back().length += length;
        return;
    }
    out.push_back({start, length, style});
}

// Works on its own copy and adds one flag to those already set, so bold inside italic ends up with
// both. A type not named here keeps the surrounding style.
RunStyle innerOf(RunStyle style, const QString &type)
{
    if (type == QLatin1String("bold"))
        style.bold = true;
    else if (type == QLatin1String("italic"))
        style.italic = true;
    else if (type == QLatin1String("underline"))
        style.underline = true;
    else if (type == QLatin1String("strikethrough"))
        style.strike = true;
    else if (type == QLatin1String("code") || type == QLatin1String("pre"))
        style.mono = true;
    else if (type == QLatin1String("spoiler"))
        style.spoiler = true;
    else if (type == QLatin1String("text_link"))
        style.link = true;
    return style;
}

// The runs of `s` (which starts at `base` of the whole text) in `style`: the marks of every depth
// in the one mark style, each content in the styles of all the marks around it.
void draw(const QString &s, int base, const RunStyle &style, std::vector<StyledRun> &out)
{
    // Marks start from a fresh style, not from `style`, so they look alike at any depth. For "a
    // **b** c", a bold match from 2 to 7 with content 4 to 5 gives text 0 to 2, mark 2 to 4, bold
    // 4 to 5, mark 5 to 7 and text 7 to 9.
    const RunStyle mark{.kind = RunStyle::Kind::mark};
    markup::MarkSearch search(s);
    int pos = 0;
    const int n = int(s.size());
    while (pos < n) {
        const std::optional<markup::Found> f = search.next(pos);
        if (!f)
            break;
        add(out, base + pos, f->start - pos, style);
        const RunStyle inner = innerOf(style, f->type);
        add(out, base + f->start, f->innerStart - f->start, mark);
        // Nested content is searched as a string of its own, so its positions count from 0 again
        // and the base moves along to turn them back into positions of the whole text. Content
        // that does not nest becomes a single run, whatever characters it holds.
        if (f->nests)
            draw(s.mid(f->innerStart, f->innerEnd - f->innerStart), base + f->innerStart, inner, out);
        else
            add(out, base + f->innerStart, f->innerEnd - f->innerStart, inner);
        add(out, base + f->innerEnd, f->end - f->innerEnd, mark);
        pos = f->end;
    }
    add(out, base + pos, n - pos, style);
}

std::vector<StyledRun> quoteRuns(const QString &text)
{
    std::vector<StyledRun> out;
    const RunStyle plain;
    const RunStyle mark{.kind = RunStyle::Kind::quoteMark};
    const RunStyle body{.kind = RunStyle::Kind::quoteBody};
    int start = 0;
    const int n = int(text.size());
    // Equality lets a text that ends in a line break have its empty last line; add drops the empty
    // run.
    while (start <= n) {
        qsizetype cut = text.indexOf(u'\n', start);
        const int end = cut < 0 ? n : int(cut);
        if (QStringView(text).mid(start, end - start).startsWith(QLatin1String("> "))) {
            add(out, start, 2, mark);
            add(out, start + 2, end - start - 2, body);
        } else {
            add(out, start, end - start, plain);
        }
        if (cut < 0)
            break;
        // The line break gets a plain run of its own so that the runs keep touching. "> hi\nyo"
        // gives the mark 0 to 2, the body 2 to 4, and one plain run 4 to 7 after joining.
        add(out, end, 1, plain);
        start = end + 1;
    }
    return out;
}

} // namespace

std::optional<std::vector<StyledRun>> markupRuns(const QString &text)
{
    // One "> " anywhere in the text, even in the middle of a line, selects quote styling for the
    // whole text, and the other marks are then not looked for.
    if (text.contains(QLatin1String("> ")))
        return quoteRuns(text);
    // No value means that no search was needed, which is different from a search that found
    // nothing; ensureRuns counts only the real ones.
    if (!hasMarkCharacter(text))
        return std::nullopt;
    std::vector<StyledRun> out;
    draw(text, 0, RunStyle{}, out);
    return out;
}

// ---- the highlighter ---------------------------------------------------------------------------

namespace {

// What a block was last formatted from: its text and its slice of the runs (from its start).
struct Slice : QTextBlockUserData {
    QString text;
    std::vector<StyledRun> runs;
};

// The runs of `runs` (sorted, touching) that fall inside [from, from + length), cut to it and
// counted from `from`.
std::vector<StyledRun> sliceOf(const std::vector<StyledRun> &runs, int from, int length)
{
    std::vector<StyledRun> out;
    // Finds the first run that ends after `from`. The binary search works because sorted, touching
    // runs also have rising ends.
    auto it = std::upper_bound(runs.begin(), runs.end(), from,
                               [](int at, const StyledRun &run) { return at < run.start + run.length; });
    const int to = from + length;
    for (; it != runs.end() && it->start < to; ++it) {
        // Plain runs need no format. Leaving them out also keeps slices equal when only unstyled
        // text lies in the block.
        if (it->style.plain())
            continue;
        // A run from 3 to 10 in a block at 5 with length 4 is cut to 5 to 9 and stored as start 0,
        // length 4.
        const int a = std::max(it->start, from);
        const int b = std::min(it->start + it->length, to);
        if (a < b)
            out.push_back({a - from, b - a, it->style});
    }
    return out;
}

QColor withAlpha(QColor colour, double alpha)
{
    colour.setAlphaF(float(alpha));
    return colour;
}

} // namespace

MarkupHighlighter::MarkupHighlighter(QPlainTextEdit *field) : QSyntaxHighlighter(static_cast<QObject *>(field)), m_field(field)
{
    QTextDocument *document = field->document();
    // Before the highlighter's own reaction to an edit: the runs of the old text are stale.
    connect(document, &QTextDocument::contentsChange, this, [this] { m_stale = true; });
    // Attaching connects the highlighter's own slot to contentsChange, and slots run in the order
    // they were connected. This call therefore has to stay between the two connects around it.
    setDocument(document);
    // After it: the blocks outside the edit whose slice changed with it.
    connect(document, &QTextDocument::contentsChange, this, &MarkupHighlighter::restyleChanged);
    connect(&theme::CurrentTheme::instance(), &theme::CurrentTheme::changed, this, &MarkupHighlighter::restyle);
    // Formats the text now, quietly, in place of the pass setDocument schedules (which would tell
    // the field's listeners of a change).
    restyle();
}

MarkupHighlighter::~MarkupHighlighter()
{
    // Taking the formats away is no edit either.
    if (QTextDocument *document = this->document()) {
        const QSignalBlocker quiet(document);
        setDocument(nullptr);
    }
}

void MarkupHighlighter::ensureRuns()
{
    if (!m_stale)
        return;
    // Many blocks may ask after one edit, but only the first request searches; the others use the
    // same m_runs until the next edit sets the flag.
    m_stale = false;
    std::optional<std::vector<StyledRun>> runs = markupRuns(document()->toPlainText());
    if (runs) {
        ++m_searches;
        m_runs = std::move(*runs);
    } else {
        m_runs.clear();
    }
}

// Formats every block again, because colours come from the palette and the theme, and a change
// there leaves texts and slices equal. restyleChanged would see nothing to do.
void MarkupHighlighter::restyle()
{
    const QSignalBlocker quiet(document());
    m_stale = true;
    rehighlight();
}

// Searches the text again but touches only the blocks whose slice came out different, unlike
// restyle.
void MarkupHighlighter::refresh()
{
    m_stale = true;
    restyleChanged();
}

void MarkupHighlighter::restyleChanged()
{
    // Inside the document's report of an edit nothing it does here is reported again; elsewhere
    // the document is kept quiet.
    const QSignalBlocker quiet(document());
    ensureRuns();
    // An edit in one block can change another, for instance when a mark that spans lines gets its
    // closing half. Each block is compared with what it was last formatted from; one without a
    // Slice has not been formatted yet. Block positions fit the runs because toPlainText puts
    // exactly one character between blocks.
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        const QString text = block.text();
        const auto *last = static_cast<const Slice *>(block.userData());
        if (!last || last->text != text || last->runs != sliceOf(m_runs, block.position(), int(text.size())))
            rehighlightBlock(block);
    }
}

void MarkupHighlighter::highlightBlock(const QString &text)
{
    // Qt's own pass over an edited block runs before restyleChanged, so the runs may still be
    // stale here.
    ensureRuns();
    auto *slice = new Slice;
    slice->text = text;
    slice->runs = sliceOf(m_runs, currentBlock().position(), int(text.size()));
    for (const StyledRun &run : slice->runs)
        setFormat(run.start, run.length, formatOf(run.style));
    // The block takes ownership of the slice and deletes the one it held before, so nothing may
    // keep a pointer to an old slice.
    setCurrentBlockUserData(slice);
    ++m_blocksFormatted;
}

QTextCharFormat MarkupHighlighter::formatOf(const RunStyle &style) const
{
    const QColor ink = m_field->palette().color(QPalette::Text);
    const QColor primary = theme::themeOf(m_field).scheme.primary;
    QTextCharFormat format;
    // Marks and the two quote kinds have a fixed look and return at once; only the text kind goes
    // on to combine its flags, each adding to the same format.
    switch (style.kind) {
    case RunStyle::Kind::mark:
        format.setForeground(withAlpha(ink, 0.35));
        format.setFontWeight(QFont::Normal);
        format.setFontItalic(false);
        format.setFontUnderline(false);
        format.setFontStrikeOut(false);
        return format;
    case RunStyle::Kind::quoteMark:
        format.setForeground(withAlpha(primary, 0.6));
        format.setFontWeight(QFont::Bold);
        return format;
    case RunStyle::Kind::quoteBody:
        format.setBackground(withAlpha(primary, 0.1));
        return format;
    case RunStyle::Kind::text:
        break;
    }
    if (style.bold)
        format.setFontWeight(QFont::Bold);
    if (style.italic)
        format.setFontItalic(true);
    if (style.underline || style.link)
        format.setFontUnderline(true);
    if (style.strike)
        format.setFontStrikeOut(true);
    if (style.mono) {
        format.setFontFamilies(QStringList{QStringLiteral("monospace")});
        format.setFontStyleHint(QFont::Monospace);
        format.setFontFixedPitch(true);
    }
    if (style.spoiler)
        format.setBackground(withAlpha(ink.isValid() ? ink : QColor(Qt::gray), 0.18));
    // Comes after the other flags and sets only the foreground, so a bold link stays bold and a
    // hidden one keeps its background.
    if (style.link)
        format.setForeground(primary);
    return format;
}

// ---- the text menu -----------------------------------------------------------------------------

QList<TextMenuEntry> tidyTextMenu(const QList<TextMenuEntry> &entries)
{
    // Of the entries that are not standard, those with "translat" in their label stay, which
    // covers both "Translate" and "Translation" in any letter case. The order is kept, as the menu
    // version below depends on it.
    QList<TextMenuEntry> kept;
    for (const TextMenuEntry &entry : entries)
        if (entry.standard || entry.label.toLower().contains(QLatin1String("translat")))
            kept.append(entry);
    return kept;
}

namespace {

bool isStandard(const QAction *action)
{
    // Matches object names, not labels, since labels change with the language. Separators count as
    // standard here so that the groups survive the filter; the menu version removes the
    // superfluous ones afterwards.
    static const QStringList names{QStringLiteral("edit-undo"),  QStringLiteral("edit-redo"),
                                   QStringLiteral("edit-cut"),   QStringLiteral("edit-copy"),
                                   QStringLiteral("edit-paste"), QStringLiteral("edit-delete"),
                                   QStringLiteral("select-all"), QStringLiteral("link-copy")};
    if (action->isSeparator() || names.contains(action->objectName()))
        return true;
    // Qt's own submenu of Unicode control characters.
    return action->menu() && QLatin1String(action->menu()->metaObject()->className()) ==
                                 QLatin1String("QUnicodeControlCharacterMenu");
}

} // namespace

void tidyTextMenu(QMenu *menu)
{
    const QList<QAction *> actions = menu->actions();
    QList<TextMenuEntry> entries;
    for (const QAction *action : actions)
        entries.append({isStandard(action), action->text()});
    const QList<TextMenuEntry> kept = tidyTextMenu(entries);
    // The entries are matched in order: the kept list is a subsequence of the menu.
    qsizetype k = 0;
    QList<QAction *> shown;
    for (qsizetype i = 0; i < actions.size(); ++i) {
        // With Undo, Foo and Paste the kept list is Undo and Paste: Undo matches, Foo does not
        // match Paste and is removed, then Paste matches. One forward index is enough because the
        // order is the same.
        if (k < kept.size() && kept[k] == entries[i]) {
            ++k;
            shown.append(actions[i]);
        } else {
            menu->removeAction(actions[i]);
        }
    }
    // A separator left with nothing to separate goes too.
    for (qsizetype i = 0; i < shown.size(); ++i) {
        // In Cut, separator, separator, Paste the first separator goes because another follows it,
        // and the second stays. The test reads `shown`, which does not shrink while actions leave
        // the menu, so the indexes stay right.
        const bool dangling = shown[i]->isSeparator() &&
                              (i == 0 || i + 1 == shown.size() || shown[i + 1]->isSeparator());
        if (dangling)
            menu->removeAction(shown[i]);
    }
}

FormattingController::FormattingController(QPlainTextEdit *field)
    : QObject(field), m_field(field), m_highlighter(new MarkupHighlighter(field))
{
    // One edit can raise changed several times, as text, caret and selection each report on their
    // own, so listeners must cope with repeats. The highlighter formats with the document's
    // signals blocked, so colouring alone does not add to them.
    connect(field, &QPlainTextEdit::textChanged, this, &FormattingController::changed);
    connect(field, &QPlainTextEdit::selectionChanged, this, &FormattingController::changed);
    connect(field, &QPlainTextEdit::cursorPositionChanged, this, &FormattingController::changed);
}

TextValue FormattingController::value() const
{
    const QTextCursor cursor = m_field->textCursor();
    TextValue value;
    value.text = m_field->toPlainText();
    // The anchor becomes the base and the moving end the extent, so a backward selection has base
    // > extent. The functions that use the value put the two in order themselves.
    value.base = cursor.anchor();
    value.extent = cursor.position();
    return value;
}

void FormattingController::setValue(const TextValue &value)
{
    // One edit of the whole text, so undo takes it back in one step.
    QTextCursor cursor = m_field->textCursor();
    cursor.beginEditBlock();
    cursor.select(QTextCursor::Document);
    cursor.insertText(value.text);
    cursor.endEditBlock();
    if (value.valid()) {
        // The insert leaves the caret behind the new text, so the selection is built again: first
        // the anchor, then the extent with the anchor kept, which also preserves its direction.
        // Both must lie within the new text.
        cursor.setPosition(value.base);
        cursor.setPosition(value.extent, QTextCursor::KeepAnchor);
    }
    // textCursor() returned a copy; without this call the text would change but the field would
    // not show the new selection.
    m_field->setTextCursor(cursor);
}

void FormattingController::wrapSelection(const QString &opening, const QString &closing)
{
    const TextValue now = value();
    // The text:: prefix is needed, because the member of the same name would hide the free
    // function here.
    const TextValue next = text::wrapSelection(now, opening, closing);
    if (!(next == now))
        setValue(next);
}

void FormattingController::quoteSelection()
{
    const TextValue now = value();
    const TextValue next = text::quoteSelection(now);
    // An unchanged value is not written back, since setValue would replace the whole text and
    // leave an undo step that does nothing visible.
    if (!(next == now))
        setValue(next);
}

} // namespace quillmar::text
