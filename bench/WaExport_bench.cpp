// Reading a 64 MiB chat export (WaExport::parse: lines, cleaning, the start pattern, authors,
// continuations, attachments, omitted media, dates) beside the least any reader must do: split
// the same text into lines and match the start pattern on each with a bare QRegularExpression.
// Both in the same run; medians of the passes and their ratio are printed (target: within 2x).
//
//   quillmar_WaExport_bench
#include "data/WaExport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace quillmar;

namespace {

// Counted in UTF-8 bytes while the sample is built; the QString holds UTF-16, about twice the
// memory for this mostly ASCII text.
constexpr qsizetype kBytes = 64 * 1024 * 1024;
// An odd count gives median a true middle value: of five sorted times it takes index 2.
constexpr int kPasses = 5;

// The fixed seed gives the same text on every run, so figures from different runs can be compared.
QString sampleExport()
{
    static const char *const words[] = {"the", "quick", "brown", "fox", "jumps", "over", "lazy", "dog", "meeting",
                                        "tomorrow", "at", "noon", "see", "you", "there", "thanks", "héllo", "😀"};
    static const char *const names[] = {"Ann Lee", "Bob", "Cy Ray", "Zoë"};
    QRandomGenerator random(11);
    QByteArray out;
    out.reserve(kBytes + 4096);
    int day = 1, month = 1, year = 21, minute = 0;
    while (out.size() < kBytes) {
        // The minute moves before it is used, so the first record reads "1/1/21, 0:01". Days stop
        // at 28, which keeps the date valid in every month.
        if (++minute == 1440) {
            minute = 0;
            if (++day > 28) {
                day = 1;
                if (++month > 12) {
                    month = 1;
                    ++year;
                }
            }
        }
        // Only the minute is padded: minute 65 of the day prints as "1:05". The bound 4 must match
        // the length of names.
        out += QByteArray::number(day) + '/' + QByteArray::number(month) + '/' + QByteArray::number(year) + ", " +
               QByteArray::number(minute / 60) + ':' + QByteArray::number(minute % 60).rightJustified(2, '0') +
               " - " + names[random.bounded(4)] + ": ";
        switch (random.bounded(20)) {
        case 0: out += "<Media omitted>"; break;
        case 1: out += "IMG-20210101-WA0001.jpg (file attached)"; break;
        default: {
            const int count = 2 + int(random.bounded(14));
            for (int w = 0; w < count; ++w) {
                // About one gap in fifteen becomes a line break, which starts a continuation line.
                // The words hold no digits, so such a line cannot match the start pattern.
                if (w)
                    out += random.bounded(15) == 0 ? '\n' : ' ';
                out += words[random.bounded(int(std::size(words)))];
            }
        }
        }
        out += '\n';
    }
    return QString::fromUtf8(out);
}

// Sorts its own copy, so the caller's order stays. The list must not be empty; an even count would
// give the upper of the two middle values.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString text = sampleExport();
    // The \2 demands the same separator twice, as in "1/1/21".
    const QRegularExpression start(QStringLiteral(
        R"(^\[?(\d{1,4})([./-])(\d{1,2})\2(\d{1,4}),?\s+(\d{1,2})[:.](\d{2})(?:[:.](\d{2}))?(?:\s*([AaPp])\.?\s?[Mm]\.?)?\]?\s*(?:[-–]\s)?(.*)$)"));
    std::vector<double> bare, reader;
    qsizetype matched = 0, messages = 0;
    for (int pass = 0; pass < kPasses; ++pass) {
        QElapsedTimer clock;
        clock.start();
        matched = 0;
        // The split belongs to the timed work. The text ends with a line break, so the last piece
        // is empty and does not match.
        for (const QString &line : text.split(u'\n'))
            if (start.match(line).hasMatch())
                ++matched;
        bare.push_back(double(clock.nsecsElapsed()) / 1e6);

        clock.restart();
        messages = WaExport::parse(text, QStringLiteral("WhatsApp Chat with Ann Lee.txt")).messages().size();
        reader.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    const double b = median(bare), r = median(reader);
    std::printf("64 MiB export: %lld start lines, %lld messages\n", (long long)matched, (long long)messages);
    std::printf("split + bare QRegularExpression per line: %.0f ms\n", b);
    std::printf("WaExport::parse:                          %.0f ms\n", r);
    std::printf("ratio: %.2fx (target: within 2x)\n", r / b);
    return 0;
}
