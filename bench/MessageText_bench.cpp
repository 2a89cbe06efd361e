// Laying out 10,000 message texts of mixed formatting (bold, italic, code, text links, spoilers,
// quotes, custom emoji, and web addresses, usernames and commands to find) with MessageText,
// beside a plain QTextLayout of the same texts without entities, at the same width, in the same
// run. Each pass builds every layout from nothing (detection, segments, styles, line breaking).
// Medians of the passes are printed with the ratio (target: within 2x).
//
//   quillmar_MessageText_bench
#include "screens/text/MessageText.h"
#include "theme/Theme.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTextLayout>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace quillmar;
using namespace quillmar::text;

namespace {

constexpr int kMessages = 10000;
// An odd count gives the median a true middle value: seven sorted times, index 3.
constexpr int kPasses = 7;
constexpr double kWidth = 360;

struct Sample {
    QString text;
    QList<TextEntity> entities;
};

// Builds the texts both sides lay out. Entities can overlap and are not sorted by offset, since a
// quote from offset 0 is appended after the word entities.
std::vector<Sample> samples()
{
    static const char *const words[] = {"the", "quick", "brown", "fox", "jumps", "over", "lazy", "dog", "meeting",
                                        "tomorrow", "at", "noon", "see", "you", "there", "thanks", "😀", "🎉",
                                        "@alice", "www.example.com", "/start", "mail", "bob@example.io"};
    // The fixed seed repeats the same texts and entities on every run, so timings from separate
    // runs compare like with like.
    QRandomGenerator random(7);
    std::vector<Sample> out;
    out.reserve(kMessages);
    for (int m = 0; m < kMessages; ++m) {
        Sample s;
        // bounded(40) yields 0 to 39, so a message has 4 to 43 words and is never empty.
        const int count = 4 + int(random.bounded(40));
        for (int w = 0; w < count; ++w) {
            if (w)
                s.text += random.bounded(12) == 0 ? u'\n' : u' ';
            // Taken after the separator is appended, so an entity covers its word without the
            // space or newline before it. Offsets and lengths count UTF-16 units: after "the " the
            // next word starts at 4, and 😀 has length 2.
            const qsizetype start = s.text.size();
            const QString word = QString::fromUtf8(words[random.bounded(int(std::size(words)))]);
            s.text += word;
            const auto add = [&](const char *type) {
                s.entities.append({.type = QString::fromLatin1(type), .offset = start, .length = word.size()});
            };
            // Six of the fourteen draws are cases that can format the word; the other eight leave
            // it plain.
            switch (random.bounded(14)) {
            case 0: add("bold"); break;
            case 1: add("italic"); break;
            case 2: add("code"); break;
            case 3: add("spoiler"); break;
            case 4: {
                TextEntity link{.type = "text_link", .offset = start, .length = word.size()};
                link.url = QStringLiteral("https://example.com/") + word;
                s.entities.append(link);
                break;
            }
            case 5:
                // Compares the first UTF-16 unit: 😀 is stored as D83D DE00 and passes, while a
                // word that starts with another unit gets no entity from this draw.
                if (word.startsWith(QChar(0xD83D))) {
                    TextEntity emoji{.type = "custom_emoji", .offset = start, .length = word.size()};
                    emoji.customEmojiId = QString::number(5000 + w);
                    s.entities.append(emoji);
                }
                break;
            default: break;
            }
        }
        // Messages 0, 9, 18 and so on open with a quote of at most 30 units, capped at the text's
        // end. It may stop inside a word or cut across another entity.
        if (m % 9 == 0)
            s.entities.append({.type = "blockquote", .offset = 0, .length = std::min<qsizetype>(s.text.size(), 30)});
        out.push_back(std::move(s));
    }
    return out;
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
    // Must come before QApplication, which picks its platform plugin when constructed. A value
    // already set in the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const theme::Theme look = theme::buildTheme(Brightness::Light);
    MessageTextOptions options;
    options.style = look.textTheme.bodyLarge.withColor(look.scheme.onSurface);
    options.linkColor = look.scheme.primary;
    options.commands = true;
    const std::vector<Sample> texts = samples();
    const QFont font = options.style.font();

    std::vector<double> ours, plain;
    double height = 0, plainHeight = 0;
    for (int pass = 0; pass < kPasses; ++pass) {
        QElapsedTimer clock;
        clock.start();
        {
            // Keeps every layout alive until the block closes, after the time is taken, so freeing
            // them is not measured. The restart below keeps it out of the plain side's time too.
            std::vector<std::unique_ptr<MessageText>> kept;
            kept.reserve(texts.size());
            for (const Sample &s : texts) {
                MessageTextState state;
                auto text = std::make_unique<MessageText>(s.text, s.entities, options);
                text->layout(kWidth, state);
                height += text->height();
                kept.push_back(std::move(text));
            }
            ours.push_back(clock.nsecsElapsed() / 1e6);
        }
        clock.restart();
        {
            std::vector<std::unique_ptr<QTextLayout>> kept;
            kept.reserve(texts.size());
            QTextOption option;
            option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            for (const Sample &s : texts) {
                QString laid = s.text;
                // QTextLayout breaks lines at U+2028, not at a newline. The swap is one unit for
                // one and works on a copy, so the samples keep their newlines for the next pass.
                laid.replace(u'\n', QChar::LineSeparator);
                auto layout = std::make_unique<QTextLayout>(laid, font);
                layout->setTextOption(option);
                layout->setCacheEnabled(true);
                layout->beginLayout();
                double y = 0;
                while (true) {
                    QTextLine line = layout->createLine();
                    if (!line.isValid())
                        break;
                    line.setLineWidth(kWidth);
                    line.setPosition(QPointF(0, y));
                    y += line.height();
                }
                layout->endLayout();
                plainHeight += y;
                kept.push_back(std::move(layout));
            }
            plain.push_back(clock.nsecsElapsed() / 1e6);
        }
    }
    const double a = median(ours), b = median(plain);
    std::printf("lay out %d messages at %.0f px: MessageText %.1f ms, plain QTextLayout %.1f ms, ratio %.2fx (target 2x)\n",
                kMessages, kWidth, a, b, a / b);
    // Both sums run over all the passes, so dividing by kPasses gives the height of one pass over
    // the texts.
    std::printf("(total heights %.0f and %.0f)\n", height / kPasses, plainHeight / kPasses);
    return 0;
}
