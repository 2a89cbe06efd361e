// Keystrokes into the composer's field holding a 4,000-character markup text (marks of every kind,
// some spanning lines, links and a quote-free text so the marks are styled), from the key to the
// painted field: the field with its live styling, beside the same field without a highlighter and
// beside a toy highlighter that restyles the whole document on every keystroke, in the same run.
// Each key is followed by a synchronous repaint of the field's viewport. Medians per key are
// printed with the ratios to the plain field (target for the styled field: within 2x).
//
//   quillmar_Formatting_bench
#include "screens/text/FormattingController.h"
#include "theme/Theme.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QRandomGenerator>
#include <QSignalBlocker>
#include <QSyntaxHighlighter>
#include <QTest>
#include <QTextBlock>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace quillmar;
using namespace quillmar::text;

namespace {

constexpr int kKeys = 400;

QString sampleText()
{
    static const char *const words[] = {"meeting", "tomorrow", "at", "noon", "see", "you", "there", "thanks",
                                        "the", "bridge", "route", "plan", "😀", "map"};
    static const char *const marks[] = {"**", "__", "~~", "^^", "||", "`"};
    QRandomGenerator random(4000);
    QString out;
    int line = 0;
    while (out.size() < 4000) {
        const QString word = QString::fromUtf8(words[random.bounded(int(std::size(words)))]);
        switch (random.bounded(9)) {
        case 0: case 1: {
            const QString m = QString::fromLatin1(marks[random.bounded(int(std::size(marks)))]);
            out += m + word + m;
            break;
        }
        case 2:
            out += "[" + word + "](https://example.com/" + word + ")";
            break;
        case 3:
            // A bold run across a line break.
            out += "**" + word + "\n" + word + "**";
            break;
        default:
            out += word;
        }
        if (++line % 9 == 0)
            out += u'\n';
        else
            out += u' ';
    }
    return out.left(4000);
}

// The toy: the runs of the whole text worked out and every block restyled on each change.
class WholeDocument : public QSyntaxHighlighter {
public:
    explicit WholeDocument(QPlainTextEdit *field) : QSyntaxHighlighter(field->document())
    {
        connect(field->document(), &QTextDocument::contentsChange, this, [this] {
            if (m_busy)
                return;
            m_busy = true;
            m_runs = markupRuns(document()->toPlainText()).value_or(std::vector<StyledRun>{});
            const QSignalBlocker quiet(document());
            rehighlight();
            m_busy = false;
        });
    }

protected:
    void highlightBlock(const QString &text) override
    {
        const int from = currentBlock().position();
        for (const StyledRun &run : m_runs) {
            const int a = std::max(run.start, from), b = std::min(run.start + run.length, from + int(text.size()));
            if (a < b && !run.style.plain()) {
                QTextCharFormat format;
                format.setFontWeight(run.style.bold ? QFont::Bold : QFont::Normal);
                setFormat(a - from, b - a, format);
            }
        }
    }

private:
    std::vector<StyledRun> m_runs;
    bool m_busy = false;
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

QPlainTextEdit *makeField(const QString &text)
{
    auto *field = new QPlainTextEdit;
    field->setFont(theme::CurrentTheme::instance().theme().textTheme.bodyLarge.withSize(16.5).font());
    field->resize(420, 6 * field->fontMetrics().lineSpacing() + 22);
    field->setPlainText(text);
    field->show();
    QTextCursor middle = field->textCursor();
    middle.setPosition(2000);
    field->setTextCursor(middle);
    field->ensureCursorVisible();
    return field;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString text = sampleText();

    QPlainTextEdit *plain = makeField(text);
    QPlainTextEdit *styled = makeField(text);
    new FormattingController(styled);
    QPlainTextEdit *toy = makeField(text);
    new WholeDocument(toy);
    QApplication::processEvents();
    for (QPlainTextEdit *field : {plain, styled, toy})
        field->viewport()->repaint();

    // Letters, spaces, stars that open and close bold, and deletions, the same for every field.
    static const Qt::Key keys[] = {Qt::Key_A, Qt::Key_B, Qt::Key_Space, Qt::Key_Asterisk, Qt::Key_Asterisk,
                                   Qt::Key_C, Qt::Key_Backspace, Qt::Key_Backspace, Qt::Key_Backspace};
    std::vector<double> times[3];
    QPlainTextEdit *fields[3] = {plain, styled, toy};
    QElapsedTimer clock;
    for (int k = 0; k < kKeys; ++k) {
        const Qt::Key key = keys[k % std::size(keys)];
        for (int f = 0; f < 3; ++f) {
            clock.start();
            if (key == Qt::Key_Asterisk)
                QTest::keyClick(fields[f], '*');
            else
                QTest::keyClick(fields[f], key);
            fields[f]->viewport()->repaint();
            times[f].push_back(clock.nsecsElapsed() / 1e3);
        }
    }
    if (styled->toPlainText() != plain->toPlainText() || toy->toPlainText() != plain->toPlainText()) {
        std::printf("the fields disagree about the text\n");
        return 1;
    }
    const double p = median(times[0]), s = median(times[1]), t = median(times[2]);
    // The share of the styled field's time spent working out the runs of the whole text.
    std::vector<double> search;
    const QString now = styled->toPlainText();
    for (int i = 0; i < 50; ++i) {
        clock.start();
        const auto runs = markupRuns(now);
        search.push_back(clock.nsecsElapsed() / 1e3);
        if (!runs)
            return 1;
    }
    std::printf("key to painted field, median of %d keys into %lld characters:\n", kKeys,
                static_cast<long long>(plain->toPlainText().size()));
    std::printf("  plain field          %8.1f us\n", p);
    std::printf("  styled field         %8.1f us   %.2fx  (target: within 2x)\n", s, s / p);
    std::printf("  whole-document toy   %8.1f us   %.2fx\n", t, t / p);
    std::printf("  (runs of the whole text alone: %.1f us)\n", median(search));
    return 0;
}
