/*
 * Changes one or several chats through their rooms in the ChatStore and tells the user how it
 * went. Deleting and clearing first ask through chooseInSheet, which resolves to the id of the
 * picked choice. Pinning and starring share flagChats, which stops at the first failure other than
 * a 404, while archiving and deleting go on and report failures at the end. The flows suspend at
 * each room call, so the widget for the notice is held in a QPointer, and the store must outlive
 * them.
 */
#include "screens/chat/ChatTidy.h"

#include "api/ApiException.h"
#include "models/ChatSelection.h"
#include "platform/Haptics.h"
#include "state/ChatStore.h"
#include "ui/BottomSheet.h"
#include "ui/Button.h"
#include "ui/Control.h"
#include "ui/Dialog.h"
#include "ui/Look.h"
#include "ui/Navigator.h"
#include "ui/Paint.h"
#include "util/Detached.h"
#include "widgets/TopNotice.h"

#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <cmath>

namespace quillmar {

// Without a context, or without a navigator above it, nothing is asked and the answer is false, so
// a caller goes ahead only on a real confirmation. The strings are taken by value so that the
// coroutine owns them.
QCoro::Task<bool> askSure(QWidget *context, QString title, QString text, QString confirm)
{
    ui::Navigator *navigator = context ? ui::Navigator::rootOf(context) : nullptr;
    if (!navigator)
        co_return false;
    // Named before the wait: GCC 12 mishandles braced temporaries inside a co_await expression.
    ui::RouteResult asked = ui::showQuestion(
        *navigator, {.title = std::move(title), .message = std::move(text), .confirm = std::move(confirm), .destructive = true});
    co_return co_await ui::confirmed(std::move(asked));
}

using namespace std::chrono_literals;

namespace {

const QString kPlace = QStringLiteral("chat tidying");

// The sheet's header: the icon in the error colour on a rounded square tinted with it, then the
// title in bold.
class SheetHeader : public QWidget {
public:
    SheetHeader(QString icon, QString title) : m_icon(std::move(icon)), m_title(std::move(title))
    {
        setAccessibleName(m_title);
        ui::followTheme(this);
    }
    QSize sizeHint() const override { return {320, 44}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const theme::ColorScheme scheme = ui::schemeOf(this);
        // At the hinted height of 44 the 40 px square has 2 px above and below it. The title
        // starts at 54, which leaves a 14 px gap.
        const QRectF square(0, 2, 40, 40);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ui::withOpacity(scheme.error, 0.12));
        painter.drawPath(ui::roundedRect(square, 12));
        ui::drawIcon(painter, square, m_icon, scheme.error, 22);
        const theme::TextStyle style = ui::lookOf(this).textTheme.titleMedium.withWeight(700);
        ui::drawText(painter, QRectF(54, 0, width() - 54, height()), style, m_title, Qt::AlignLeft | Qt::AlignVCenter,
                     2, scheme.onSurface);
    }

private:
    QString m_icon;
    QString m_title;
};

// Muted body text, wrapped.
class SheetBody : public QWidget {
public:
    explicit SheetBody(QString text) : m_text(std::move(text))
    {
        setAccessibleName(m_text);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        ui::followTheme(this);
    }
    // The wrapped text needs more height the narrower it gets, so the layout has to ask
    // heightForWidth() for the width it really gives; sizeHint() only answers for 320.
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        // An empty body leaves an empty line.
        const QString text = m_text.isEmpty() ? QStringLiteral(" ") : m_text;
        // Rounded up, because cutting a fractional height down to an int could clip the last line.
        // Measuring and painting both take their style from style(), which keeps the measured
        // height right for what is drawn.
        return int(std::ceil(ui::textSize(style(), text, width, 0).height()));
    }
    QSize sizeHint() const override { return {320, heightForWidth(320)}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        ui::drawText(painter, rect(), style(), m_text, Qt::AlignLeft | Qt::AlignTop, 0, ui::schemeOf(this).onSurfaceVariant);
    }

private:
    theme::TextStyle style() const { return ui::lookOf(this).textTheme.bodyMedium.withLineHeight(1.35); }
    QString m_text;
};

// One choice: a rounded card with the icon, the label (semi-bold) over the sub-label (smaller,
// muted); a destructive choice draws its icon and label in the error colour.
class ChoiceCard : public ui::Control {
public:
    explicit ChoiceCard(SheetChoice choice) : m_choice(std::move(choice))
    {
        // The name follows the choice's id, so the card for "delete" is found as "choice-delete".
        setObjectName(QStringLiteral("choice-") + m_choice.id);
        setAccessibleName(m_choice.label);
        // Lets the card take focus by Tab as well as by click; paintEvent draws the ring for
        // visible focus.
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        ui::followTheme(this);
    }
    const SheetChoice &choice() const { return m_choice; }
    QSize sizeHint() const override { return {320, 64}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const theme::ColorScheme scheme = ui::schemeOf(this);
        const theme::TextTheme &text = ui::lookOf(this).textTheme;
        const QPainterPath card = ui::roundedRect(QRectF(rect()), 14);
        painter.fillPath(card, scheme.surfaceContainerHigh);
        // The layers are painted in order: the card's fill, the state overlay, the ink, then icon
        // and words, with the focus ring last. An overlay painted later would tint the text.
        painter.fillPath(card, ui::withOpacity(scheme.onSurface, overlayOpacity()));
        ink().paint(painter, card, scheme.onSurface, 0.12);
        const QColor strong = m_choice.destructive ? scheme.error : scheme.onSurface;
        ui::drawIcon(painter, QRectF(16, 0, 24, height()), m_choice.icon, strong, 24);
        // For a 320 by 64 card this is x 56 to 304 and y 12 to 52. The label gets the upper 20 px
        // and the sub-label the lower 20, from y 32.
        const QRectF words(56, 12, width() - 72, height() - 24);
        ui::drawText(painter, QRectF(words.left(), words.top(), words.width(), words.height() / 2),
                     text.titleSmall.withWeight(600), m_choice.label, Qt::AlignLeft | Qt::AlignVCenter, 1, strong);
        ui::drawText(painter, QRectF(words.left(), words.center().y(), words.width(), words.height() / 2),
                     text.bodySmall, m_choice.subLabel, Qt::AlignLeft | Qt::AlignVCenter, 1, scheme.onSurfaceVariant);
        if (hasVisibleFocus())
            ui::drawFocusRing(painter, card, scheme.primary);
    }

private:
    SheetChoice m_choice;
};


// Turns a caught error into the reason shown in a notice: the server's detail if it has text, else
// its code, and a fixed hint for other exceptions. The pointer must hold an exception, since
// rethrowing a null one is undefined; callers pass what they captured in a catch block.
QString detailOf(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const ApiException &api) {
        return api.detail && !api.detail->isEmpty() ? *api.detail : api.code;
    } catch (...) {
        return QStringLiteral("Check your connection.");
    }
}

// The body of pinChats (pin) and starChats.
QCoro::Task<> flagChats(QWidget *context, ChatStore &store, QList<ChatPtr> chats, bool on, bool pin,
                        ChatSelection *selection)
{
    QPointer<QWidget> view(context);
    // The raw pointer is used only here, before the first suspension, so the selection may go away
    // while the requests run. The chats are a list of their own and are not emptied with it.
    if (selection)
        selection->clear();
    int succeeded = 0;
    QStringList gone;
    std::optional<QString> stoppedOn;
    std::exception_ptr last;
    for (const ChatPtr &chat : chats) {
        // Null entries and chats already in the wanted state are skipped and not counted. Pinning
        // three chats of which one is pinned sends two requests and reports "2 chats pinned to the
        // top".
        if (!chat || (pin ? chat->pinned : chat->starred) == on)
            continue;
        const qint64 id = chat->id;
        // Only noted in the handler and dealt with below, because C++ does not allow co_await
        // inside a catch block.
        bool missing = false;
        try {
            if (pin)
                co_await store.room(id)->setPinned(on);
            else
                co_await store.room(id)->setStarred(on);
            ++succeeded;
        } catch (const ApiException &error) {
            if (error.status == 404) {
                missing = true;
            } else {
                // The name and the error are set together, so last is never null when stoppedOn
                // has a value and detailOf can rethrow it.
                stoppedOn = chat->displayName();
                last = std::current_exception();
            }
        } catch (...) {
            stoppedOn = chat->displayName();
            last = std::current_exception();
        }
        // The remaining chats are not tried after such a failure, whereas a missing chat does not
        // end the loop.
        if (stoppedOn)
            break;
        if (missing) {
            gone << chat->displayName();
            try {
                // The server no longer knows this chat for the user, so its room is refreshed to
                // bring the local copy in line. A failure here is swallowed and the loop goes on.
                co_await store.room(id)->refresh();
            } catch (...) {
                // The chat stays until the next refresh; the notice names it either way.
            }
        }
    }
    if (stoppedOn || !gone.isEmpty()) {
        QStringList parts;
        if (!gone.isEmpty())
            parts << goneWords(gone);
        if (stoppedOn)
            parts << QStringLiteral("Couldn't change \u00AB") + *stoppedOn + QStringLiteral("\u00BB: ") + detailOf(last);
        widgets::say(view, parts.join(QStringLiteral(". ")), 6000ms);
        co_return;
    }
    // Nothing failed and nothing changed, as with an empty list or chats already in the wanted
    // state, so there is neither haptic nor notice.
    if (succeeded == 0)
        co_return;
    QString one, many;
    if (pin && on) {
        one = QStringLiteral("Pinned to the top");
        many = QStringLiteral("chats pinned to the top");
    } else if (pin) {
        one = QStringLiteral("Unpinned");
        many = QStringLiteral("chats unpinned");
    } else if (on) {
        one = QStringLiteral("Added to favourites");
        many = QStringLiteral("chats added to favourites");
    } else {
        one = QStringLiteral("Removed from favourites");
        many = QStringLiteral("chats removed from favourites");
    }
    haptics().selectionClick();
    widgets::say(view, countedWords(succeeded, one, many));
}

} // namespace

// The singular wording stands without a number and other counts are put before the plural: 1 gives
// "Chat archived", 3 gives "3 chats archived". So many must read on from a number.
QString countedWords(int n, const QString &one, const QString &many)
{
    return n == 1 ? one : QString::number(n) + QLatin1Char(' ') + many;
}

// Names at most three and counts the rest: five names A to E give «A», «B», «C» and 2 more. An
// empty list gives an empty string.
QString quotedNames(const QStringList &names)
{
    QStringList quoted;
    for (int i = 0; i < std::min<qsizetype>(3, names.size()); ++i)
        quoted << QStringLiteral("\u00AB") + names[i] + QStringLiteral("\u00BB");
    QString text = quoted.join(QStringLiteral(", "));
    if (names.size() > 3)
        text += QStringLiteral(" and ") + QString::number(names.size() - 3) + QStringLiteral(" more");
    return text;
}

// Verb and pronouns follow the number of names, not how many are spelled out. The text has no
// closing full stop, because callers join their parts with ". ".
QString goneWords(const QStringList &names)
{
    const bool one = names.size() == 1;
    return quotedNames(names) + QLatin1Char(' ') +
           (one ? QStringLiteral("no longer exists or you are not in it any more, so it was")
                : QStringLiteral("no longer exist or you are not in them any more, so they were")) +
           QStringLiteral(" taken off your list");
}

// Shows a sheet with a card for each choice and a Cancel button, then waits for it to close. The
// result is the picked card's id, or nullopt when there is no navigator or no answer, so ids
// should be distinct and not empty.
QCoro::Task<std::optional<QString>> chooseInSheet(QWidget *context, QString title, QString body, QString headerIcon,
                                                  QList<SheetChoice> choices)
{
    ui::Navigator *navigator = context ? ui::Navigator::rootOf(context) : nullptr;
    if (!navigator)
        co_return std::nullopt;
    // Made without a parent and handed to showBottomSheet below; the header, body, cards and
    // button become its children through the layout.
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("choice-sheet"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(20, 8, 20, 12);
    column->setSpacing(0);
    column->addWidget(new SheetHeader(std::move(headerIcon), std::move(title)));
    column->addSpacing(12);
    column->addWidget(new SheetBody(std::move(body)));
    column->addSpacing(16);
    QList<ChoiceCard *> cards;
    for (SheetChoice &choice : choices) {
        // The choice is moved into the card, so from here on its id has to be read from the card
        // and not from choices.
        auto *card = new ChoiceCard(std::move(choice));
        cards << card;
        column->addWidget(card);
        column->addSpacing(8);
    }
    auto *cancel = new ui::Button(ui::Button::Kind::Text, QStringLiteral("Cancel"));
    column->addSpacing(4);
    column->addWidget(cancel, 0, Qt::AlignHCenter);

    ui::RouteResult result = ui::showBottomSheet(*navigator, content);
    QPointer<ui::Route> route = result.route();
    for (ChoiceCard *card : cards) {
        const QString id = card->choice().id;
        // The route is watched by a QPointer and checked for being active, so a click that comes
        // after the sheet is gone or on its way out pops nothing. The card is also the context
        // object, which ends the connection with it.
        QObject::connect(card, &ui::Control::clicked, card, [route, id] {
            if (route && route->isActive())
                route->pop(QVariant(id));
        });
    }
    QObject::connect(cancel, &ui::Control::clicked, cancel, [route] {
        if (route && route->isActive())
            route->pop();
    });
    const std::optional<QVariant> answer = co_await result;
    if (!answer)
        co_return std::nullopt;
    co_return answer->toString();
}

// Resolves to true only when each chat was deleted. Cancelling, an empty list and a single failure
// all give false, so false does not mean that nothing was deleted.
QCoro::Task<bool> deleteChatsFlow(QWidget *context, ChatStore &store, QList<ChatPtr> chats, ChatSelection *selection)
{
    // Nulls go first, since the count in the texts and the loops below rely on real chats.
    chats.removeAll(nullptr);
    if (chats.isEmpty())
        co_return false;
    QPointer<QWidget> view(context);
    // The sheet can stay open for long, so the selection is watched instead of held raw; it may be
    // gone by the time of the answer.
    QPointer<ChatSelection> picked(selection);
    const int n = int(chats.size());
    QStringList names;
    for (const ChatPtr &chat : chats)
        names << chat->displayName();
    const bool one = n == 1;
    const QString title = one ? QStringLiteral("Delete this chat?") : QStringLiteral("Delete %1 chats?").arg(n);
    const QString body = quotedNames(names) + (one ? QStringLiteral(" leaves") : QStringLiteral(" leave")) +
                         QStringLiteral(" your list and the messages are removed from your copy, on all your "
                                        "devices. The other ") +
                         (one ? QStringLiteral("person keeps") : QStringLiteral("people keep")) +
                         QStringLiteral(" theirs, and the chat comes back if they write again.");
    SheetChoice remove;
    remove.id = QStringLiteral("delete");
    remove.icon = QStringLiteral("delete_forever");
    remove.label = one ? QStringLiteral("Delete chat for me") : QStringLiteral("Delete %1 chats for me").arg(n);
    remove.subLabel = QStringLiteral("This can't be undone");
    remove.destructive = true;
    QList<SheetChoice> choices{remove};
    const std::optional<QString> answer =
        co_await chooseInSheet(context, title, body, QStringLiteral("delete"), std::move(choices));
    // An empty optional compares unequal to the string, so a dismissed sheet takes this way out
    // too. The selection is still untouched here and is cleared only after the user has confirmed.
    if (answer != QStringLiteral("delete"))
        co_return false;
    if (picked)
        picked->clear();
    int failures = 0;
    std::exception_ptr last;
    for (const ChatPtr &chat : chats) {
        try {
            co_await store.room(chat->id)->deleteChatForMe();
        } catch (...) {
            // One refusal does not stop the others. Only the last error is kept, and its reason
            // stands for the failures as a group: with 2 of 5 refused the notice starts "Couldn't
            // delete 2 of the chats."
            ++failures;
            last = std::current_exception();
        }
    }
    haptics().lightImpact();
    if (failures == 0)
        widgets::say(view, countedWords(n, QStringLiteral("Chat deleted"), QStringLiteral("chats deleted")));
    else
        widgets::say(view, QStringLiteral("Couldn't delete ") +
                      countedWords(failures, QStringLiteral("the chat"), QStringLiteral("of the chats")) +
                      QStringLiteral(". ") + detailOf(last));
    co_return failures == 0;
}

// Resolves to true only after the room's clearHistory() has finished; a null chat, a dismissed
// sheet and a failed request give false, the last with a notice.
QCoro::Task<bool> clearHistoryFlow(QWidget *context, ChatStore &store, ChatPtr chat)
{
    if (!chat)
        co_return false;
    QPointer<QWidget> view(context);
    const QString name = chat->displayName();
    // Says who keeps their copy: everyone else in a multi chat, the named person otherwise. It
    // stays empty for the notes chat, and the sentence is then dropped from the body.
    QString others;
    if (chat->isMulti())
        others = QStringLiteral("Everyone else keeps");
    else if (!chat->notes)
        others = name + QStringLiteral(" keeps");
    const QString body = QStringLiteral("Every message in \u00AB") + name +
                         QStringLiteral("\u00BB is removed from your copy, on all your devices. ") +
                         (others.isEmpty() ? QString() : others + QStringLiteral(" theirs. ")) +
                         QStringLiteral("The chat stays on your list.");
    SheetChoice clear;
    clear.id = QStringLiteral("clear");
    clear.icon = QStringLiteral("cleaning_services");
    clear.label = QStringLiteral("Clear history for me");
    clear.subLabel = QStringLiteral("This can't be undone");
    clear.destructive = true;
    QList<SheetChoice> choices{clear};
    const std::optional<QString> answer = co_await chooseInSheet(
        context, QStringLiteral("Clear the history?"), body, QStringLiteral("cleaning_services"), std::move(choices));
    if (answer != QStringLiteral("clear"))
        co_return false;
    try {
        co_await store.room(chat->id)->clearHistory();
    } catch (...) {
        widgets::say(view, QStringLiteral("Couldn't clear the history. ") + detailOf(std::current_exception()));
        co_return false;
    }
    haptics().lightImpact();
    widgets::say(view, QStringLiteral("History cleared"));
    co_return true;
}

QCoro::Task<> archiveChats(QWidget *context, ChatStore &store, QList<ChatPtr> chats, bool archived,
                           ChatSelection *selection)
{
    QPointer<QWidget> view(context);
    if (selection)
        selection->clear();
    // Only ids whose request went through are collected. Undo works from this list, so chats that
    // were skipped, missing or refused are not touched by it.
    QList<qint64> done;
    QStringList gone, failed;
    std::exception_ptr last;
    for (const ChatPtr &chat : chats) {
        if (!chat || chat->archived == archived)
            continue;
        const qint64 id = chat->id;
        bool missing = false;
        try {
            co_await store.room(id)->setArchived(archived);
            done << id;
        } catch (const ApiException &error) {
            if (error.status == 404) {
                missing = true;
            } else {
                // Unlike in flagChats the loop goes on, so several chats can end up here; last
                // keeps the latest reason for them together.
                failed << chat->displayName();
                last = std::current_exception();
            }
        } catch (...) {
            failed << chat->displayName();
            last = std::current_exception();
        }
        if (missing) {
            gone << chat->displayName();
            try {
                co_await store.room(id)->refresh();
            } catch (...) {
                // The chat stays until the next refresh; the notice names it either way.
            }
        }
    }
    // Also built when nothing was done, as "0 chats archived", but both uses below first check
    // that done is not empty.
    const QString doneWords = archived ? countedWords(int(done.size()), QStringLiteral("Chat archived"),
                                                      QStringLiteral("chats archived"))
                                       : countedWords(int(done.size()), QStringLiteral("Chat unarchived"),
                                                      QStringLiteral("chats unarchived"));
    // A mixed result is told in the order done, gone, failed, for example "Chat archived. Couldn't
    // archive «B»: Check your connection." This notice offers no Undo, even for the chats that
    // were changed.
    if (!gone.isEmpty() || !failed.isEmpty()) {
        QStringList parts;
        if (!done.isEmpty())
            parts << doneWords;
        if (!gone.isEmpty())
            parts << goneWords(gone);
        if (!failed.isEmpty())
            parts << QStringLiteral("Couldn't ") + (archived ? QStringLiteral("archive") : QStringLiteral("unarchive")) +
                         QLatin1Char(' ') + quotedNames(failed) + QStringLiteral(": ") + detailOf(last);
        widgets::say(view, parts.join(QStringLiteral(". ")), 6000ms);
        co_return;
    }
    if (done.isEmpty())
        co_return;
    // Undo may be pressed after this coroutine has ended, so the action carries a pointer to the
    // store and its own copy of the ids. The store must outlive the notice and the run it starts.
    ChatStore *shared = &store;
    widgets::NoticeAction undo;
    undo.label = QStringLiteral("Undo");
    undo.onPressed = [shared, done, archived] {
        startDetached(
            [](ChatStore *store, QList<qint64> ids, bool back) -> QCoro::Task<> {
                for (const qint64 id : ids) {
                    try {
                        co_await store->room(id)->setArchived(back);
                    } catch (...) {
                        // Undo goes on past a refusal and shows nothing.
                    }
                }
            }(shared, done, !archived),
            kPlace);
    };
    haptics().selectionClick();
    widgets::say(view, doneWords, 4000ms, std::move(undo));
}

// Not a coroutine itself: it hands on the task of flagChats, with the fifth argument choosing
// pinned over starred.
QCoro::Task<> pinChats(QWidget *context, ChatStore &store, QList<ChatPtr> chats, bool pinned, ChatSelection *selection)
{
    return flagChats(context, store, std::move(chats), pinned, true, selection);
}

QCoro::Task<> starChats(QWidget *context, ChatStore &store, QList<ChatPtr> chats, bool starred, ChatSelection *selection)
{
    return flagChats(context, store, std::move(chats), starred, false, selection);
}

} // namespace quillmar
