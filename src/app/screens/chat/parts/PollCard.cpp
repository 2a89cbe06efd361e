/*
 * Draws a poll as a card inside a chat bubble and turns taps on it into votes. The poll and its
 * message are reduced to PollFigures, with a vote still under way counted in, and lookOf() derives
 * the look of each answer from them. paint() passes these to follow(), which sets the motions
 * towards their new targets, then draws the values the motions have at that moment and asks for
 * frames while one runs. Layout and hit testing share partsIn(), so the spacing in paint() has to
 * match it. Votes and the menu run as detached coroutines that can outlive the card.
 */
#include "screens/chat/parts/PollCard.h"

#include "screens/chat/parts/TileFactory.h"

#include "api/ApiClient.h"
#include "api/ApiException.h"
#include "api/FailureText.h"
#include "platform/Haptics.h"
#include "state/ChatStore.h"
#include "theme/Palettes.h"
#include "theme/Theme.h"
#include "ui/Navigator.h"
#include "ui/Paint.h"
#include "ui/RowSheet.h"
#include "ui/SnackBar.h"
#include "util/Detached.h"

#include <QElapsedTimer>
#include <QPainter>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace quillmar::chat {

namespace {

// Looked up in the current theme at each call, so the next paint after a theme change already uses
// its styles.
const theme::TextTheme &texts()
{
    return theme::CurrentTheme::instance().theme().textTheme;
}
theme::TextStyle headerStyle(const QColor &c) { return texts().labelMedium.withWeight(600).withColor(c); }
theme::TextStyle questionStyle(const QColor &c) { return texts().titleMedium.withWeight(700).withColor(c); }
theme::TextStyle optionStyle(const QColor &c, bool bold) { return texts().bodyMedium.withWeight(bold ? 600 : 400).withColor(c); }
theme::TextStyle percentStyle(const QColor &c) { return texts().labelLarge.withWeight(700).withColor(c); }
theme::TextStyle smallStyle(const QColor &c) { return texts().bodySmall.withColor(c); }

// Multiplies the alpha the colour already has: a colour at 0.5 faded by 0.6 ends at 0.3.
QColor faded(QColor colour, double alpha)
{
    colour.setAlphaF(float(colour.alphaF() * alpha));
    return colour;
}

QString voteLabel(qsizetype picked)
{
    return QStringLiteral("Vote (%1)").arg(picked);
}

// The side of the mark and the width of the percentage column. partsIn() and paint() both use
// them, so the text is measured for the width it is drawn in.
constexpr double kMark = 20, kPercent = 44;
// Durations of the motions in milliseconds.
constexpr int kShareMs = 620, kMarkMs = 220, kBorderMs = 200, kCountMs = 200;
constexpr int kExplanationMs = 260, kVoteButtonMs = 200, kFigureMs = 220;

// The panel belongs to a quiz whose results are visible. Other polls keep it closed even if their
// record carries an explanation.
bool explains(const PollData &poll, const PollFigures &f)
{
    return poll.quiz && f.showResults && !f.explanation.isEmpty();
}
// Several answers are ticked first and sent together, so the button is there only while something
// is ticked and the results are hidden.
bool votesByButton(const PollData &poll, const PollFigures &f, const QSet<qint64> &picked)
{
    return poll.multiple && !f.showResults && !picked.isEmpty();
}

// What one answer shows now.
struct OptionLook {
    // One colour for the bar, the marked border, the filled mark and the percentage.
    QColor tint;
    bool marked = false;
    bool leading = false;
    bool judged = false; // a quiz's right answer or the user's wrong one
    PollCard::Mark mark = PollCard::Mark::none;
    // follow() compares it with the previous one to start the border's fade.
    PollCard::Border border;
    double share = 0; // none counts as 0
};

// The border in the bubble's text colour: the tint when marked, else faint before results.
QColor borderColour(const PollCard::Border &border, const QColor &colour)
{
    // An unmarked answer has a border at 0.14 before the results and none (alpha 0) once they
    // show.
    return border.marked ? faded(border.tint, 0.9) : faded(colour, border.results ? 0 : 0.14);
}

// Works out what one answer should look like from the figures alone, with no motion in it;
// follow() animates towards it. An answer can be the right one, the user's wrong one or neither,
// and the right one is tinted whether or not the user chose it.
OptionLook lookOf(const PollData &p, const PollFigures &f, qsizetype i, const QSet<qint64> &picked,
                  const std::optional<QList<qint64>> &pending)
{
    const theme::ColorScheme &scheme = theme::CurrentTheme::instance().theme().scheme;
    const bool chosen = f.mine.contains(i);
    // A pending vote outside a quiz already counts as the user's own and shows the results, so in
    // practice the spinner is for a quiz, where nothing is revealed before the answer arrives.
    const bool waiting = pending && pending->contains(i) && !f.showResults;
    const bool correct = f.showResults && p.quiz && f.right == i;
    // Needs a known right answer; until there is one, the user's choice is shown as a plain check.
    const bool wrong = f.showResults && p.quiz && chosen && f.right && *f.right != i;
    OptionLook look;
    look.tint = correct ? theme::ChatListColors::forDark(scheme.isDark()).online : wrong ? scheme.error : scheme.primary;
    look.marked = chosen || picked.contains(i) || correct || wrong;
    look.judged = correct || wrong;
    // Answers that tie for the most votes all lead, but with no votes at all none does.
    look.leading = f.showResults && f.top > 0 && f.counts.value(i) == f.top;
    // The first match wins: waiting hides the other marks, and a wrong choice gets its cross
    // before the general check for a marked answer. The empty ring invites a tap, so it goes away
    // with the results.
    look.mark = waiting ? PollCard::Mark::spinner
                : wrong ? PollCard::Mark::cross
                : look.marked ? PollCard::Mark::check
                : !f.showResults ? PollCard::Mark::ring
                                 : PollCard::Mark::none;
    look.border = {look.marked ? look.tint : QColor(), look.marked, f.showResults};
    // The share is of voters, not of votes. With several choices allowed, 4 voters can give 3 and
    // 2 votes, which shows as 75% and 50%.
    if (f.showResults && f.total > 0)
        look.share = std::clamp(double(f.counts.value(i)) / double(f.total), 0.0, 1.0);
    return look;
}

} // namespace

// Merges the record with a vote that is still being sent, so the card can show the result before
// the server answers. With 3 and 1 votes from 4 voters, a pending vote for the second answer gives
// 3 and 2 of 5, that is 60% and 40%.
PollFigures pollFigures(const PollData &poll, const ChatMessage &message, const std::optional<QList<qint64>> &pending)
{
    PollFigures f;
    const QList<qint64> voted = message.myVotes.value_or(QList<qint64>());
    // A quiz is left out, since counting the vote would open the results too early. Earlier votes
    // of the user also rule it out, or the same voter would be counted twice.
    f.usePending = pending && !poll.quiz && voted.isEmpty();
    f.mine = f.usePending ? *pending : voted;
    f.showResults = !f.mine.isEmpty() || poll.closed;
    // The poll's own value comes first, then the answer stored with the message. The type check
    // keeps a missing or non-numeric field from being read as option 0.
    f.right = poll.correctOption;
    if (!f.right && message.quizAnswer && message.quizAnswer->value(QLatin1String("correct_option")).isDouble())
        f.right = message.quizAnswer->value(QLatin1String("correct_option")).toInteger();
    f.explanation = poll.explanation;
    if (f.explanation.isEmpty() && message.quizAnswer)
        f.explanation = message.quizAnswer->value(QLatin1String("explanation")).toString();
    for (qsizetype i = 0; i < poll.options.size(); ++i)
        f.counts.append(poll.options[i].voters + (f.usePending && pending->contains(i) ? 1 : 0));
    // One more voter however many answers are pending, while each of those answers gains one vote.
    f.total = poll.totalVoters + (f.usePending ? 1 : 0);
    f.top = f.counts.isEmpty() ? 0 : *std::max_element(f.counts.cbegin(), f.counts.cend());
    return f;
}

QString voteCountText(qint64 total)
{
    if (total <= 0)
        return QStringLiteral("No votes yet");
    return total == 1 ? QStringLiteral("1 vote") : QStringLiteral("%1 votes").arg(total);
}

// Rounded to the nearest whole number, so 2 of 3 is 67. An empty poll gives 0 instead of a
// division by zero.
int percentOf(qint64 count, qint64 total)
{
    return total > 0 ? int(std::lround(double(count) / double(total) * 100)) : 0;
}

// A closed poll is called "Final results" even if it is a quiz, and no longer mentions that
// several answers could be chosen. A closed anonymous poll reads "Final results · Anonymous".
QString pollHeader(const PollData &poll)
{
    QStringList labels;
    labels << (poll.closed ? QStringLiteral("Final results") : poll.quiz ? QStringLiteral("Quiz") : QStringLiteral("Poll"));
    if (poll.anonymous)
        labels << QStringLiteral("Anonymous");
    if (poll.multiple && !poll.closed)
        labels << QStringLiteral("Choose several");
    return labels.join(QStringLiteral(" · "));
}

PollCard::PollCard(ContentTileContext context, QObject *parent) : ContentTile(std::move(context), parent) {}

void PollCard::setClock(std::function<qint64()> clock)
{
    m_clock = std::move(clock);
}

// Milliseconds from the injected clock, or from a monotonic timer that starts at the first call
// and is shared by all cards. Only differences between two readings mean anything.
qint64 PollCard::now() const
{
    if (m_clock)
        return m_clock();
    static const QElapsedTimer started = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return started.elapsed();
}

// Gives 0 for an option out of range, and for each option before the first paint has filled the
// motions.
double PollCard::shownShare(qsizetype option) const
{
    return option >= 0 && option < m_motion.size() ? std::clamp(m_motion[option].share.at(now()), 0.0, 1.0) : 0;
}

// How far the panel is open, 0 to 1. Before the first follow() there is no motion to read, so the
// settled value is used; otherwise a card measured before its first paint would lack the panel's
// height.
double PollCard::explanationAt(const PollFigures &f, const PollData &poll, qint64 t) const
{
    return m_followed ? m_explanation.at(t) : (explains(poll, f) ? 1.0 : 0.0);
}

double PollCard::shownExplanation() const
{
    const std::optional<PollData> p = poll();
    const MessagePtr m = message();
    return p && m ? explanationAt(pollFigures(*p, *m, m_pending), *p, now()) : 0.0;
}

double PollCard::shownVoteButton() const
{
    return m_voteButton.at(now());
}

// Covers the timed motions only. The spinner never settles and is reported apart, through
// keepSpinning() in paint().
bool PollCard::moving() const
{
    const qint64 t = now();
    if (m_countChange.running(t) || m_explanation.running(t) || m_voteButton.running(t))
        return true;
    return std::any_of(m_motion.cbegin(), m_motion.cend(), [t](const Motion &m) {
        return m.share.running(t) || m.markChange.running(t) || m.borderChange.running(t) || m.figure.running(t);
    });
}

// Compares the wanted look with the one last shown and starts a motion for each difference. It
// runs at each paint, before anything reads m_motion, because it also brings that list to the
// number of options.
void PollCard::follow(const PollFigures &f, const PollData &poll, qint64 t)
{
    // The first paint, and one after the number of options changed, jumps to the end state: there
    // is no earlier look to move from.
    const bool first = !m_followed || m_motion.size() != poll.options.size();
    if (m_motion.size() != poll.options.size())
        m_motion.resize(poll.options.size());
    for (qsizetype i = 0; i < poll.options.size(); ++i) {
        const OptionLook look = lookOf(poll, f, i, m_picked, m_pending);
        Motion &m = m_motion[i];
        const double figure = f.showResults ? 1 : 0;
        if (first) {
            m.figure.jump(figure);
            m.share.jump(look.share);
            m.mark = m.oldMark = look.mark;
            m.markChange.jump(1);
            m.border = m.oldBorder = look.border;
            m.borderChange.jump(1);
            continue;
        }
        m.share.moveTo(look.share, t, kShareMs, QEasingCurve::OutCubic);
        m.figure.moveTo(figure, t, kFigureMs, QEasingCurve::OutCubic);
        if (look.mark != m.mark) {
            // The replaced mark is kept so that paint() can fade it out while the new one grows
            // in.
            m.oldMark = m.mark;
            m.mark = look.mark;
            m.markChange.jump(0);
            m.markChange.moveTo(1, t, kMarkMs, QEasingCurve::Linear);
        }
        if (look.border != m.border) {
            // If the border changes again during a fade, the new fade starts from whichever end is
            // closer to what is visible. At 80 of 200 ms the fade is at 0.4, so the old border
            // stays the start; at 150 ms it is at 0.75 and the newer one takes over.
            m.oldBorder = m.borderChange.at(t) < 0.5 ? m.oldBorder : m.border;
            m.border = look.border;
            m.borderChange.jump(0);
            m.borderChange.moveTo(1, t, kBorderMs, QEasingCurve::Linear);
        }
    }
    const double explanation = explains(poll, f) ? 1 : 0;
    const double button = votesByButton(poll, f, m_picked) ? 1 : 0;
    // The label is only replaced while the button is wanted, so a shrinking button keeps its last
    // number and does not switch to "Vote (0)".
    if (button > 0)
        m_voteText = voteLabel(m_picked.size());
    if (first) {
        m_explanation.jump(explanation);
        m_voteButton.jump(button);
    } else {
        // The panel is the one motion that alters the card's height, so only a new target for it
        // asks the timer to report new sizes. This must come before moveTo(), which replaces the
        // target.
        if (explanation != m_explanation.target())
            m_sizing = true;
        m_explanation.moveTo(explanation, t, kExplanationMs, QEasingCurve::OutCubic);
        m_voteButton.moveTo(button, t, kVoteButtonMs, QEasingCurve::OutCubic);
    }
    const QString count = voteCountText(f.total);
    if (first) {
        m_countText = m_oldCountText = count;
        m_countChange.jump(1);
    } else if (count != m_countText) {
        m_oldCountText = m_countText;
        m_countText = count;
        m_countChange.jump(0);
        m_countChange.moveTo(1, t, kCountMs, QEasingCurve::Linear);
    }
    m_followed = true;
}

// Starts or stops the frame timer to match moving(). Called at the end of each paint, and does
// nothing when the timer is already in the right state.
void PollCard::askFrames(qint64)
{
    const bool on = moving();
    if (on == (m_frames && m_frames->isActive()))
        return;
    if (!m_frames) {
        m_frames = new QTimer(this);
        // About 60 frames a second.
        m_frames->setInterval(16);
        connect(m_frames, &QTimer::timeout, this, [this] {
            if (m_sizing) {
                // One more measure once the panel stands, at its full or no height.
                m_sizing = m_explanation.running(now());
                // Sent before changed(), so the row can be measured anew before it is asked to
                // repaint.
                emit resized();
            }
            emit changed();
            if (!moving())
                m_frames->stop();
        });
    }
    if (on)
        m_frames->start();
    else
        m_frames->stop();
}

// Reading the record can throw, and that counts as no poll here; callers then draw and do nothing.
std::optional<PollData> PollCard::poll() const
{
    const MessagePtr m = message();
    if (!m)
        return std::nullopt;
    try {
        return m->poll();
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

// The sender may manage the poll, and so may an admin of a chat with several members. Without a
// store nobody may.
bool PollCard::canManage() const
{
    const MessagePtr m = message();
    if (!m || !m_context.store)
        return false;
    if (m_context.store->myId() == m->senderId)
        return true;
    const ChatPtr chat = m_context.store->chat(m->chatId);
    return chat && chat->isMulti() && chat->isAdmin();
}

// A screen 800 wide gives 460 - 24 = 436, which is held to 320; narrower screens follow their
// width down to kMinWidth.
double PollCard::width(double screenWidth) const
{
    return std::clamp(std::min(screenWidth - 56, 460.0) - 24, kMinWidth, 320.0);
}

// The height depends on the width alone, so a box of height 0 is enough to measure with. The
// const_cast only remembers that width.
QSizeF PollCard::size(double screenWidth) const
{
    const double w = width(screenWidth);
    const_cast<PollCard *>(this)->m_lastWidth = w;
    return {w, partsIn(QRectF(0, 0, w, 0)).height};
}

// Computes the rectangles of the answers and buttons and the total height from the box's position
// and width. The colour passed to the styles is irrelevant, as the text is only measured. An
// unreadable poll gives empty parts of height 0.
PollCard::Parts PollCard::partsIn(const QRectF &box) const
{
    Parts parts;
    const std::optional<PollData> p = poll();
    const MessagePtr m = message();
    if (!p || !m)
        return parts;
    const PollFigures f = pollFigures(*p, *m, m_pending);
    const double w = box.width();
    // The header: 2 above, 16 for its line and 6 below. paint() steps through the same numbers.
    double y = box.top() + 2 + 16 + 6;
    y += ui::textSize(questionStyle(Qt::black), p->question, w, 8).height() + 10;
    for (const PollOptionData &option : p->options) {
        // In a card 300 wide, the text gets 248 before the results and 194 once the percentage
        // column takes its 54.
        const double textWidth = w - 10 - kMark - 10 - (f.showResults ? 10 + kPercent : 0) - 12;
        // Always measured in bold, so a row keeps its height when its answer is marked or takes
        // the lead. With the mark's 20 and 10 above and below, a row is at least 40 high.
        const double height = std::max(kMark, ui::textSize(optionStyle(Qt::black, true), option.text, textWidth, 4).height()) + 20;
        parts.options.append(QRectF(box.left(), y, w, height));
        y += height + 7;
    }
    // The panel and its gap count only as far as the panel is open, so the rows below slide along
    // with it.
    if (!f.explanation.isEmpty())
        y += (ui::textSize(smallStyle(Qt::black), f.explanation, w - 20 - 16 - 7, 8).height() + 16 + 7) *
             explanationAt(f, *p, now());
    const double countWidth = ui::textSize(smallStyle(Qt::black), voteCountText(f.total)).width();
    if (votesByButton(*p, f, m_picked)) {
        const double buttonWidth = ui::textSize(texts().labelLarge, voteLabel(m_picked.size())).width() + 36;
        parts.voteButton = QRectF(box.left() + countWidth + 6, y, buttonWidth, 34);
    }
    // The button needs a message with a seq, since the menu uses it. An anonymous poll has it only
    // for those who can manage it, or for a voter outside a quiz.
    if (m->seq && (!p->anonymous || canManage() || (!f.mine.isEmpty() && !p->quiz)))
        parts.menuButton = QRectF(box.right() - 34, y, 34, 34);
    parts.height = y + 34 + 2 - box.top();
    return parts;
}

// Draws the card at one moment t, which drives its motions. A card whose poll cannot be read draws
// nothing.
void PollCard::paint(QPainter &painter, const QRectF &box, const QColor &colour, qreal)
{
    const std::optional<PollData> p = poll();
    const MessagePtr m = message();
    if (!p || !m)
        return;
    const theme::ColorScheme &scheme = theme::CurrentTheme::instance().theme().scheme;
    const QColor accent = scheme.primary;
    const PollFigures f = pollFigures(*p, *m, m_pending);
    const qint64 t = now();
    // Must come before partsIn(), which reads the panel's motion, and before the loop, which
    // indexes m_motion by option.
    follow(f, *p, t);
    const Parts parts = partsIn(box);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    double y = box.top() + 2;
    ui::drawIcon(painter, QRectF(box.left(), y, 15, 16), p->quiz ? QStringLiteral("quiz") : QStringLiteral("bar_chart"), accent, 15);
    ui::drawText(painter, QRectF(box.left() + 20, y, box.width() - 20, 16), headerStyle(accent), pollHeader(*p));
    y += 16 + 6;
    const double questionHeight = ui::textSize(questionStyle(colour), p->question, box.width(), 8).height();
    ui::drawText(painter, QRectF(box.left(), y, box.width(), questionHeight), questionStyle(colour), p->question,
                 Qt::AlignLeft | Qt::AlignTop, 8);
    bool spinning = false;
    for (qsizetype i = 0; i < p->options.size() && i < parts.options.size(); ++i) {
        const QRectF row = parts.options[i];
        const OptionLook look = lookOf(*p, f, i, m_picked, m_pending);
        const Motion &motion = m_motion[i];
        // The box, its bar and border.
        painter.setPen(Qt::NoPen);
        painter.setBrush(faded(colour, 0.06));
        painter.drawRoundedRect(row, 12, 12);
        const double share = std::clamp(motion.share.at(t), 0.0, 1.0);
        // The bar is a plain rectangle cut by the row's rounded shape, so a short bar still
        // follows the left corners.
        if (share > 0) {
            painter.save();
            QPainterPath clip;
            clip.addRoundedRect(row, 12, 12);
            painter.setClipPath(clip);
            painter.fillRect(QRectF(row.left(), row.top(), row.width() * share, row.height()),
                             faded(look.tint, look.marked ? 0.26 : 0.14));
            painter.restore();
        }
        // Blends from the previous border to the present one. With the results shown, the unmarked
        // end is transparent, so the line fades away instead of vanishing at once.
        const QColor border = theme::lerpColor(borderColour(motion.oldBorder, colour), borderColour(motion.border, colour),
                                               motion.borderChange.at(t));
        if (border.alphaF() > 0) {
            painter.setPen(QPen(border, 1.4));
            painter.setBrush(Qt::NoBrush);
            // Moved in by half the pen's width, which keeps the stroke inside the row.
            painter.drawRoundedRect(row.adjusted(0.7, 0.7, -0.7, -0.7), 12, 12);
        }
        // The mark: the new one fades and grows in (ease-out-back), the old one fades out.
        const QRectF mark(row.left() + 10, row.top() + 10, kMark, kMark);
        // On a mark of 20, a radius of 10 is a circle and 6 a rounded box. Boxes tell the user
        // that several answers can be ticked; judged answers are circles in both kinds of poll.
        const double radius = (!p->multiple || look.judged) ? 10 : 6;
        const double change = motion.markChange.at(t);
        auto drawMark = [&](Mark kind, double opacity, double scale) {
            if (kind == Mark::none || opacity <= 0)
                return;
            painter.save();
            painter.setOpacity(painter.opacity() * opacity);
            // Scales around the mark's centre: the origin is moved there, scaled, and moved back.
            painter.translate(mark.center());
            painter.scale(scale, scale);
            painter.translate(-mark.center());
            if (kind == Mark::spinner) {
                spinning = true;
                paintTileRing(painter, mark.center(), kMark - 4, std::nullopt, 2, accent);
            } else if (kind == Mark::ring) {
                painter.setPen(QPen(faded(colour, 0.4), 1.6));
                painter.setBrush(Qt::NoBrush);
                painter.drawRoundedRect(mark.adjusted(0.8, 0.8, -0.8, -0.8), radius, radius);
            } else {
                painter.setPen(Qt::NoPen);
                painter.setBrush(look.tint);
                painter.drawRoundedRect(mark, radius, radius);
                ui::drawIcon(painter, mark, kind == Mark::cross ? QStringLiteral("close") : QStringLiteral("check"),
                             Qt::white, 14);
            }
            painter.restore();
        };
        if (change < 1)
            drawMark(motion.oldMark, 1 - change, 1);
        // The curve overshoots 1 before it settles, so the mark swells briefly; a finished change
        // is drawn at exactly 1. The opacity follows the plain progress, so at 0.25 the old mark
        // is at 0.75 and the new one at 0.25.
        drawMark(motion.mark, change, change < 1 ? std::max(0.0, QEasingCurve(QEasingCurve::OutBack).valueForProgress(change)) : 1);
        // The text and the share.
        const double right = row.right() - 12 - (f.showResults ? kPercent + 10 : 0);
        const QRectF text(mark.right() + 10, row.top() + 10, right - mark.right() - 10, row.height() - 20);
        ui::drawText(painter, text, optionStyle(colour, look.marked || look.leading), p->options[i].text,
                     Qt::AlignLeft | Qt::AlignVCenter, 4);
        if (const double figure = motion.figure.at(t); figure > 0) {
            // The figure grows in from the row's right edge.
            const QRectF place(row.right() - 12 - kPercent, row.top(), kPercent, row.height());
            painter.save();
            painter.setOpacity(painter.opacity() * figure);
            painter.setClipRect(QRectF(place.right() - place.width() * figure, place.top(), place.width() * figure, place.height()),
                                Qt::IntersectClip);
            // The number comes from the moving share, so it counts up together with the bar.
            ui::drawText(painter, place, percentStyle(look.marked ? look.tint : faded(colour, 0.85)),
                         QStringLiteral("%1%").arg(std::lround(share * 100)), Qt::AlignRight | Qt::AlignVCenter);
            painter.restore();
        }
    }
    // Reported at each paint, also with false, so the redraws for the spinner end once none is
    // drawn.
    keepSpinning(spinning);
    // The same position partsIn() reaches after the answers, including the case without any. If
    // the two differ, the painted button and the area that takes its click drift apart.
    double bottom = parts.options.isEmpty() ? y + questionHeight + 10 : parts.options.last().bottom() + 7;
    if (const double shown = f.explanation.isEmpty() ? 0.0 : explanationAt(f, *p, t); shown > 0) {
        // The panel grows from its top: its content stands still, clipped to the grown part.
        const double textHeight = ui::textSize(smallStyle(colour), f.explanation, box.width() - 20 - 16 - 7, 8).height();
        const QRectF panel(box.left(), bottom, box.width(), textHeight + 16);
        painter.save();
        painter.setClipRect(QRectF(panel.left(), panel.top(), panel.width(), (panel.height() + 7) * shown), Qt::IntersectClip);
        painter.setPen(Qt::NoPen);
        painter.setBrush(faded(colour, 0.07));
        painter.drawRoundedRect(panel, 12, 12);
        ui::drawIcon(painter, QRectF(panel.left() + 10, panel.top() + 8, 16, 16), QStringLiteral("lightbulb"), faded(colour, 0.75), 16);
        ui::drawText(painter, QRectF(panel.left() + 10 + 16 + 7, panel.top() + 8, panel.width() - 20 - 16 - 7, textHeight),
                     smallStyle(faded(colour, 0.85)), f.explanation, Qt::AlignLeft | Qt::AlignTop, 8);
        painter.restore();
        // The grown part, gap included, moves the bottom row, just as in the measured height.
        bottom += (panel.height() + 7) * shown;
    }
    // Leaves 40 at the right for the menu button, which is 34 wide.
    const QRectF countBox(box.left(), bottom, box.width() - 40, 34);
    const double countChange = m_countChange.at(t);
    if (countChange < 1) {
        painter.save();
        painter.setOpacity(painter.opacity() * (1 - countChange));
        ui::drawText(painter, countBox, smallStyle(faded(colour, 0.6)), m_oldCountText);
        painter.restore();
    }
    painter.save();
    painter.setOpacity(painter.opacity() * countChange);
    ui::drawText(painter, countBox, smallStyle(faded(colour, 0.6)), m_countText);
    painter.restore();
    // Drawn from the motion and the kept label, not from the ticks, so the button is still there
    // to shrink after the last tick is removed.
    if (const double grown = m_voteButton.at(t); grown > 0 && !m_voteText.isEmpty()) {
        // The button grows in from the count's side (and shrinks back there once nothing is ticked).
        const double countWidth = ui::textSize(smallStyle(colour), m_countText).width();
        const double fullWidth = ui::textSize(texts().labelLarge, m_voteText).width() + 36;
        const QRectF full(box.left() + countWidth + 6, bottom, fullWidth, 34);
        const QRectF shown(full.left(), full.top(), full.width() * grown, full.height());
        painter.save();
        // Opaque from half its width on, so most of the fade lies in the first half of the growth.
        painter.setOpacity(painter.opacity() * std::min(1.0, grown * 2));
        painter.setClipRect(shown, Qt::IntersectClip);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_busy ? faded(accent, 0.5) : accent);
        // The radius never exceeds half the width, so a button that is still narrow keeps a proper
        // shape.
        painter.drawRoundedRect(shown, std::min(17.0, shown.width() / 2), 17);
        ui::drawText(painter, full, texts().labelLarge.withColor(scheme.onPrimary), m_voteText, Qt::AlignCenter);
        painter.restore();
    }
    if (!parts.menuButton.isEmpty())
        ui::drawIcon(painter, parts.menuButton, QStringLiteral("more_vert"), faded(colour, 0.7), 22);
    painter.restore();
    // Last, because follow() may have started motions during this paint.
    askFrames(t);
}

// Nothing on the card acts on the press; release() does all the work.
bool PollCard::press(const QRectF &, const QPointF &)
{
    return false;
}

QString PollCard::toolTipAt(const QRectF &box, const QPointF &at) const
{
    return partsIn(box).menuButton.contains(at) ? QStringLiteral("Poll options") : QString();
}

// The buttons are tested before the answers. Answers take no taps once the results show, which
// includes a vote that is counted while still being sent, nor while a request runs.
void PollCard::release(const QRectF &box, const QPointF &at)
{
    const std::optional<PollData> p = poll();
    const MessagePtr m = message();
    if (!p || !m)
        return;
    const Parts parts = partsIn(box);
    if (parts.menuButton.contains(at)) {
        openMenu();
        return;
    }
    if (parts.voteButton.contains(at)) {
        if (m_busy)
            return;
        haptics().selectionClick();
        QList<qint64> options(m_picked.cbegin(), m_picked.cend());
        // A set has no fixed order, so the answers are sorted before they are sent.
        std::sort(options.begin(), options.end());
        vote(options);
        return;
    }
    const PollFigures f = pollFigures(*p, *m, m_pending);
    if (f.showResults || m_busy)
        return;
    for (qsizetype i = 0; i < parts.options.size(); ++i)
        if (parts.options[i].contains(at)) {
            tap(i);
            return;
        }
}

// With several choices allowed, a tap only flips a tick: with 0 ticked, a tap on 2 makes "Vote
// (2)", and a second tap on 2 goes back to "Vote (1)". In other polls the tap votes at once.
void PollCard::tap(qint64 option)
{
    haptics().selectionClick();
    const std::optional<PollData> p = poll();
    if (p && p->multiple) {
        if (!m_picked.remove(option))
            m_picked.insert(option);
        emit changed();
        return;
    }
    vote({option});
}

// Without a view or a snack bar host the text is dropped.
void PollCard::snack(const QString &text) const
{
    if (ui::SnackBarHost *host = m_context.view ? ui::SnackBarHost::of(m_context.view) : nullptr)
        host->show({.text = text});
}

// Sends the whole choice, where an empty list takes the vote back. One request runs at a time:
// m_busy turns away any other until the answer is in.
void PollCard::vote(QList<qint64> options)
{
    const MessagePtr m = message();
    if (!m || !m_context.store || m_busy)
        return;
    m_busy = true;
    // Taking back has nothing to show in advance, so the present votes stay visible until the
    // message changes.
    m_pending = options.isEmpty() ? std::nullopt : std::optional(options);
    emit changed();
    // The lambda is gone when vote() returns, while its coroutine goes on. So it captures nothing
    // and gets all it needs as parameters, which live in the coroutine's frame.
    auto send = [](QPointer<PollCard> self, ChatStore *store, MessagePtr message, QList<qint64> options) -> QCoro::Task<> {
        std::optional<QString> failure;
        try {
            co_await store->room(message->chatId)->vote(message, options);
            // The ticks are cleared on success only; after a failure the user can send the same
            // choice again.
            if (self)
                self->m_picked.clear();
        } catch (const ApiException &e) {
            failure = failureText(e, QStringLiteral("vote"));
        } catch (const std::exception &) {
            failure = unreachedFailureText(QStringLiteral("vote"));
        }
        // The card may have gone with its row while the request ran; the vote itself is not
        // affected.
        if (!self)
            co_return;
        if (failure)
            self->snack(*failure);
        self->m_busy = false;
        // From here the figures come from the message alone, so a failed vote drops out of the
        // counts again.
        self->m_pending = std::nullopt;
        emit self->changed();
    };
    startDetached(send(QPointer<PollCard>(this), m_context.store, m, std::move(options)), QStringLiteral("PollCard.vote"));
}

// Offers only the actions that fit the poll and the user. The seq is required because the list of
// voters is requested by it.
void PollCard::openMenu()
{
    const std::optional<PollData> p = poll();
    const MessagePtr m = message();
    ui::Navigator *navigator = m_context.view ? ui::Navigator::of(m_context.view) : nullptr;
    if (!p || !m || !m->seq || !navigator)
        return;
    const bool voted = !m->myVotes.value_or(QList<qint64>()).isEmpty();
    QList<ui::SheetRow> rows;
    if (!p->anonymous)
        rows.append({{.icon = QStringLiteral("group"), .title = QStringLiteral("See who voted")}, QStringLiteral("poll-voters"),
                     QStringLiteral("voters")});
    if (voted && !p->quiz && !p->closed)
        rows.append({{.icon = QStringLiteral("undo"), .title = QStringLiteral("Take back my vote")}, QStringLiteral("poll-retract"),
                     QStringLiteral("retract")});
    if (canManage() && !p->closed)
        rows.append({{.icon = QStringLiteral("stop_circle"), .title = QStringLiteral("Stop poll")}, QStringLiteral("poll-close"),
                     QStringLiteral("close")});
    // A closed anonymous poll offers none of the three, so no empty sheet opens.
    if (rows.isEmpty())
        return;
    // Captures nothing, as in vote(). The poll is passed by value, so the option titles stay valid
    // while the sheet is open.
    auto run = [](QPointer<PollCard> self, QPointer<ui::Navigator> navigator, QList<ui::SheetRow> rows, PollData poll,
                  MessagePtr message) -> QCoro::Task<> {
        const std::optional<QVariant> answer = co_await ui::showRowSheet(*navigator, QString(), rows, false,
                                                                         QStringLiteral("poll-menu"));
        // No answer means the sheet was closed without a choice.
        if (!self || !answer)
            co_return;
        const QString choice = answer->toString();
        if (choice == QLatin1String("retract")) {
            self->vote({});
            co_return;
        }
        // Read while the card is known to exist; after the next wait it may be gone.
        ChatStore *store = self->m_context.store;
        ApiClient *api = self->m_context.api;
        try {
            if (choice == QLatin1String("close")) {
                co_await store->room(message->chatId)->closePoll(message);
                co_return;
            }
            // The remaining choice is the list of voters, the only one that needs the API.
            if (!api)
                co_return;
            const QMap<qint64, QList<PublicUser>> voters = co_await api->pollVoters(message->chatId, *message->seq);
            if (!self || !navigator)
                co_return;
            QList<ui::SheetRow> list;
            for (qsizetype i = 0; i < poll.options.size(); ++i) {
                // An option missing from the reply gives an empty list, so it is still listed,
                // with 0.
                const QList<PublicUser> chose = voters.value(i);
                list.append({{.title = poll.options[i].text, .trailing = QString::number(chose.size())},
                             QStringLiteral("poll-option-%1").arg(i), QVariant()});
                for (const PublicUser &user : chose)
                    list.append({{.icon = QStringLiteral("person"), .title = user.displayName()},
                                 QStringLiteral("poll-voter-%1").arg(user.id), QVariant()});
            }
            co_await ui::showRowSheet(*navigator, QStringLiteral("Votes"), list, true, QStringLiteral("poll-voters-sheet"));
        } catch (const ApiException &e) {
            // Shows the server's own text when there is one, else a general sentence with the
            // error code.
            if (self)
                self->snack(e.detail.value_or(QStringLiteral("Something went wrong (") + e.code + QStringLiteral(")")));
        }
    };
    startDetached(run(QPointer<PollCard>(this), QPointer<ui::Navigator>(navigator), std::move(rows), *p, m),
                  QStringLiteral("PollCard.menu"));
}

// A poll the record cannot be read as (peers can send one) shows as its text.
QUILLMAR_CONTENT_TILE_IF(PollCard, "poll", TileFactory::keyedRank, [](const ChatMessage &m, qsizetype) {
    try {
        // The kind is tested first, so messages of other kinds are not parsed as polls here.
        return m.kind == QLatin1String("poll") && m.poll().has_value();
    } catch (const std::exception &) {
        return false;
    }
});

} // namespace quillmar::chat
