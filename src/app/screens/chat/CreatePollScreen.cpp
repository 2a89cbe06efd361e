/*
 * Lets the user write a poll or quiz and posts it to a chat room. The fields and switches write
 * into a PollDraft, which holds the rules for adding and removing answers and for when sending is
 * allowed. After an edit, rebuildOptions brings the answer rows in line with the draft and refresh
 * updates what is shown and enabled. The lists m_fields, m_marks and the draft's options run in
 * parallel, so one index must mean the same answer in all three. Sending works on a copy of the
 * draft in a detached coroutine, which may outlive the form.
 */
#include "screens/chat/CreatePollScreen.h"

#include "api/ApiException.h"
#include "api/FailureText.h"
#include "state/ChatRoom.h"
#include "state/ChatStore.h"
#include "ui/Bars.h"
#include "ui/Button.h"
#include "ui/Navigator.h"
#include "ui/ScrollPage.h"
#include "ui/SnackBar.h"
#include "ui/Text.h"
#include "ui/TextField.h"
#include "ui/Toggles.h"
#include "ui/Tooltip.h"
#include "util/Detached.h"
#include "widgets/SettingsRow.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace quillmar::chat {

// Makes at most one change to the number of fields per call, which the text handler in
// rebuildOptions relies on. From A and an empty field, typing B into the second appends a third.
// Clearing A then leaves empty, B, empty, so field 0 goes and a mark on B moves from 1 to 0.
void PollDraft::setOption(int index, const QString &text)
{
    if (index < 0 || index >= options.size())
        return;
    options[index] = text;
    const auto empty = [](const QString &t) { return t.trimmed().isEmpty(); };
    const int count = int(options.size());
    const int filledCount = int(std::count_if(options.cbegin(), options.cend(), [&](const QString &t) { return !empty(t); }));
    if (!empty(options.last()) && count < kMostOptions) {
        options.append(QString());
        return;
    }
    // Two fields always remain, and one empty field is tolerated wherever it stands. With all 14
    // filled, clearing field 3 leaves 13 filled, which is not below 13, so the gap stays; clearing
    // another one removes a field.
    if (count > 2 && filledCount < count - 1) {
        // The last empty field before the end goes; a mark after it follows its answer.
        for (int i = count - 2; i >= 0; --i)
            if (empty(options[i])) {
                options.removeAt(i);
                if (correct && *correct > i)
                    --*correct;
                else if (correct && *correct == i)
                    correct.reset();
                return;
            }
    }
}

QList<QString> PollDraft::filled() const
{
    QList<QString> out;
    for (const QString &text : options)
        if (!text.trimmed().isEmpty())
            out.append(text.trimmed());
    return out;
}

bool PollDraft::ready() const
{
    if (question.trimmed().isEmpty() || filled().size() < 2)
        return false;
    // A mark may sit on a field that was emptied but not removed, so its text is tested as well.
    // Outside quiz mode a leftover mark does not matter.
    return !quiz || (correct && *correct < options.size() && !options[*correct].trimmed().isEmpty());
}

std::optional<qint64> PollDraft::correctOption() const
{
    if (!quiz || !correct || *correct >= options.size())
        return std::nullopt;
    // Gaps are left out of the filled list, so the index can shift: with field 3 empty and the
    // others filled with different texts, a mark on field 5 gives 4.
    const qsizetype at = filled().indexOf(options[*correct].trimmed());
    return at < 0 ? std::nullopt : std::optional<qint64>(at);
}

CreatePollScreen::CreatePollScreen(std::shared_ptr<ChatRoom> room, QWidget *parent) : QWidget(parent), m_room(std::move(room))
{
    setObjectName(QStringLiteral("create-poll"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_bar = new ui::AppBar(QStringLiteral("New poll"), this);
    m_bar->setBackLeaving(this);
    m_send = new ui::Button(ui::Button::Kind::Text, QStringLiteral("Send"), m_bar);
    m_send->setObjectName(QStringLiteral("poll-send"));
    connect(m_send, &ui::Control::clicked, this, &CreatePollScreen::send);
    m_bar->addAction(m_send);
    layout->addWidget(m_bar);
    auto *page = new ui::ScrollPage(this);
    layout->addWidget(page, 1);

    m_question = new ui::TextField(page);
    m_question->setObjectName(QStringLiteral("poll-question"));
    m_question->setLabel(QStringLiteral("Question"));
    m_question->lineEdit()->setMaxLength(300);
    connect(m_question, &ui::TextField::textChanged, this, [this](const QString &text) {
        m_draft.question = text;
        refresh();
    });
    page->addSection(m_question);
    auto *heading = new ui::Text(QStringLiteral("Options"), ui::Text::Role::titleSmall, page);
    heading->setColorRole(&theme::ColorScheme::primary);
    page->addSection(heading);
    m_quizHint = new ui::Text(QStringLiteral("Tap the circle next to the right answer."), ui::Text::Role::bodySmall, page);
    page->addSection(m_quizHint, {}, ui::Gap::tight);
    m_optionsBox = new QWidget(page);
    new QVBoxLayout(m_optionsBox);
    m_optionsBox->layout()->setContentsMargins(0, 0, 0, 0);
    page->addSection(m_optionsBox, {}, ui::Gap::tight);
    page->addSection(new ui::Text(QStringLiteral("Up to 14 options."), ui::Text::Role::bodySmall, page), {}, ui::Gap::tight);

    const theme::ColorScheme &scheme = theme::CurrentTheme::instance().theme().scheme;
    const auto switchRow = [&](const QString &icon, const QColor &colour, const QString &title, const QString &subtitle,
                               ui::Switch *&toggle, bool on) {
        toggle = new ui::Switch;
        toggle->setChecked(on);
        toggle->setAccessibleName(title);
        auto *row = new widgets::SettingsRow(
            {.icon = icon, .color = colour, .title = title, .subtitle = subtitle, .trailing = toggle}, page);
        page->addSection(row, {}, ui::Gap::tight);
    };
    // The starting states repeat the defaults of PollDraft. They are set before the signals are
    // connected and so never reach the draft; change both together.
    switchRow(QStringLiteral("visibility_off"), scheme.secondary, QStringLiteral("Anonymous voting"), QStringLiteral("Nobody sees who voted for what"), m_anonymous, true);
    switchRow(QStringLiteral("checklist"), scheme.primary, QStringLiteral("Multiple answers"), QString(), m_multiple, false);
    switchRow(QStringLiteral("quiz"), scheme.tertiary, QStringLiteral("Quiz mode"), QStringLiteral("One right answer; people see if they got it"), m_quiz, false);
    connect(m_anonymous, &ui::Checkable::toggled, this, [this](bool on) { m_draft.anonymous = on; });
    // In quiz mode refresh shows this switch as off, but the draft keeps the user's choice, so it
    // comes back when quiz mode is left. Until then send passes false for it.
    connect(m_multiple, &ui::Checkable::toggled, this, [this](bool on) {
        if (!m_draft.quiz)
            m_draft.multiple = on;
    });
    connect(m_quiz, &ui::Checkable::toggled, this, [this](bool on) {
        m_draft.quiz = on;
        rebuildOptions();
        refresh();
    });
    m_explanation = new ui::TextField(page);
    m_explanation->setObjectName(QStringLiteral("poll-explanation"));
    m_explanation->setLabel(QStringLiteral("Explanation (optional)"));
    m_explanation->setHint(QStringLiteral("Shown after someone answers"));
    m_explanation->lineEdit()->setMaxLength(200);
    connect(m_explanation, &ui::TextField::textChanged, this, [this](const QString &text) { m_draft.explanation = text; });
    page->addSection(m_explanation, {}, ui::Gap::tight);
    // These come last because refresh touches widgets from the whole form, including the
    // explanation field created just above.
    rebuildOptions();
    refresh();
}

void CreatePollScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The form takes the keys as it starts to slide in: what is typed at once is the question,
    // never the composer's words, nor a space or Return pressing the back arrow.
    if (!m_shown) {
        // Later shows, such as a minimised window coming back, leave the focus where it was.
        m_shown = true;
        m_question->setFocus(Qt::OtherFocusReason);
    }
}

void CreatePollScreen::rebuildOptions()
{
    // Rows follow the answers: one appended for a new field, the removed field's own row taken
    // away, so the field being typed in keeps the caret.
    while (m_fields.size() < m_draft.options.size()) {
        auto *row = new QWidget(m_optionsBox);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        auto *mark = new ui::IconButton(QStringLiteral("radio_button_unchecked"), QStringLiteral("Right answer"), row);
        ui::Tooltip::attach(mark, QStringLiteral("Right answer"));
        auto *field = new ui::TextField(row);
        field->lineEdit()->setMaxLength(100);
        // The row is looked up at the time of the click because removals shift the indexes. A
        // field already taken out gives -1, which markCorrect turns down.
        connect(mark, &ui::Control::clicked, this, [this, field] { markCorrect(int(m_fields.indexOf(field))); });
        connect(field, &ui::TextField::textChanged, this, [this, field](const QString &text) {
            const int i = int(m_fields.indexOf(field));
            if (i < 0 || i >= m_draft.options.size() || m_draft.options[i] == text)
                return;
            QList<QString> edited = m_draft.options;
            edited[i] = text;
            m_draft.setOption(i, text);
            if (m_draft.options.size() < edited.size()) {
                // The field that went: the first place where the answers no longer line up.
                qsizetype removed = m_draft.options.size();
                // From A, B, empty, clearing B leaves A, empty: nothing differs, so the last row
                // goes and the field being typed in stays. Clearing A instead differs at 0, so the
                // first row goes.
                for (qsizetype k = 0; k < m_draft.options.size(); ++k)
                    if (edited[k] != m_draft.options[k]) {
                        removed = k;
                        break;
                    }
                // The removed row may hold the very field whose signal is being handled, so it is
                // deleted only after control returns to the event loop. The mark is a child of the
                // same row and must leave its list at the same index.
                m_fields.takeAt(removed)->parentWidget()->deleteLater();
                m_marks.removeAt(removed);
            }
            rebuildOptions();
            refresh();
        });
        line->addWidget(mark);
        line->addWidget(field, 1);
        m_optionsBox->layout()->addWidget(row);
        m_fields.append(field);
        m_marks.append(mark);
    }
    for (int i = 0; i < m_fields.size(); ++i) {
        m_fields[i]->setObjectName(QStringLiteral("poll-option-%1").arg(i));
        m_fields[i]->setHint(i < 2 ? QStringLiteral("Option %1").arg(i + 1) : QStringLiteral("Add an option"));
        if (i < m_draft.options.size() && m_fields[i]->text() != m_draft.options[i]) {
            // Without the blocker, setting the text would run the textChanged handler again from
            // inside this loop.
            const QSignalBlocker quiet(m_fields[i]);
            m_fields[i]->setText(m_draft.options[i]);
        }
    }
}

void CreatePollScreen::markCorrect(int index)
{
    // Blank answers cannot be marked. Marking another answer moves the mark; clicking the marked
    // one again does not remove it.
    if (index < 0 || index >= m_draft.options.size() || m_draft.options[index].trimmed().isEmpty())
        return;
    m_draft.correct = index;
    refresh();
}

void CreatePollScreen::refresh()
{
    m_bar->setTitle(m_draft.quiz ? QStringLiteral("New quiz") : QStringLiteral("New poll"));
    m_send->setEnabled(m_draft.ready() && !m_sending);
    m_quizHint->setVisible(m_draft.quiz);
    m_explanation->setVisible(m_draft.quiz);
    {
        const QSignalBlocker quiet(m_multiple);
        m_multiple->setChecked(m_draft.multiple && !m_draft.quiz);
    }
    m_multiple->setEnabled(!m_draft.quiz);
    for (int i = 0; i < m_marks.size(); ++i) {
        auto *mark = static_cast<ui::IconButton *>(m_marks[i]);
        mark->setVisible(m_draft.quiz);
        mark->setEnabled(i < m_draft.options.size() && !m_draft.options[i].trimmed().isEmpty());
        // An empty optional equals no index, so without a mark every circle is drawn unchecked.
        const bool on = m_draft.correct == i;
        mark->setIconName(on ? QStringLiteral("check_circle") : QStringLiteral("radio_button_unchecked"));
        mark->setIconColour(on ? theme::CurrentTheme::instance().theme().scheme.primary : QColor());
    }
}

void CreatePollScreen::send()
{
    if (!m_draft.ready() || m_sending || !m_room)
        return;
    m_sending = true;
    refresh();
    // The lambda captures nothing because it is gone once send returns, while its parameters live
    // on in the coroutine. The copied draft keeps later edits out of the post, the shared pointer
    // keeps the room alive, and the QPointer turns null if the form is destroyed meanwhile.
    auto run = [](QPointer<CreatePollScreen> self, std::shared_ptr<ChatRoom> room, PollDraft draft) -> QCoro::Task<> {
        std::optional<QString> failure;
        const QString explanation = draft.quiz ? draft.explanation.trimmed() : QString();
        try {
            co_await room->sendPoll(draft.question.trimmed(), draft.filled(), draft.anonymous, draft.multiple && !draft.quiz,
                                    draft.quiz, draft.correctOption(), explanation);
        } catch (const ApiException &e) {
            failure = failureText(e, QStringLiteral("send"));
        }
        if (!self)
            co_return;
        // On success m_sending stays set, so Send cannot post a second time while the page closes.
        if (!failure) {
            if (ui::Navigator *navigator = ui::Navigator::of(self))
                if (ui::Route *route = navigator->routeOf(self))
                    route->pop(QVariant(true));
            co_return;
        }
        self->m_sending = false;
        self->refresh();
        if (ui::SnackBarHost *host = ui::SnackBarHost::of(self))
            host->show({.text = *failure});
    };
    startDetached(run(QPointer<CreatePollScreen>(this), m_room, m_draft), QStringLiteral("CreatePollScreen.send"));
}

} // namespace quillmar::chat
