#pragma once
// The form that writes a poll or a quiz for a chat: the question, up to 14 answers (a new empty
// answer field comes whenever the last one is filled, and a spare empty one goes), anonymous
// voting, several answers or quiz mode with its right answer and explanation. "Send" posts it
// through the chat's room and closes the page; a refused send keeps the form and says why.

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

namespace quillmar {
class ChatRoom;
}

namespace quillmar::ui {
class AppBar;
class Button;
class Switch;
class Text;
class TextField;
} // namespace quillmar::ui

namespace quillmar::chat {

// The form's state and rules, apart from its fields.
class PollDraft {
public:
    static constexpr int kMostOptions = 14;

    QString question;
    QString explanation;
    QList<QString> options{QString(), QString()};
    bool anonymous = true;
    bool multiple = false;
    bool quiz = false;
    std::optional<int> correct; // the field marked as the right answer

    // Answer field `index` now reads `text`: a field is added or a spare empty one removed.
    void setOption(int index, const QString &text);
    QList<QString> filled() const;
    bool ready() const;
    // The right answer's place among the filled answers (the first of equal texts).
    std::optional<qint64> correctOption() const;
};

class CreatePollScreen : public QWidget {
    Q_OBJECT
public:
    CreatePollScreen(std::shared_ptr<ChatRoom> room, QWidget *parent = nullptr);
    const PollDraft &draft() const { return m_draft; }
    ui::TextField &questionField() const { return *m_question; }
    QList<ui::TextField *> optionFields() const { return m_fields; }
    ui::Switch &anonymousSwitch() const { return *m_anonymous; }
    ui::Switch &multipleSwitch() const { return *m_multiple; }
    ui::Switch &quizSwitch() const { return *m_quiz; }
    ui::TextField &explanationField() const { return *m_explanation; }
    ui::Button &sendButton() const { return *m_send; }
    // Marks answer field `index` as the quiz's right answer (its circle).
    void markCorrect(int index);
    void send();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void rebuildOptions();
    void refresh();

    std::shared_ptr<ChatRoom> m_room;
    PollDraft m_draft;
    bool m_sending = false;
    bool m_shown = false;
    ui::AppBar *m_bar = nullptr;
    ui::Button *m_send = nullptr;
    ui::TextField *m_question = nullptr;
    QWidget *m_optionsBox = nullptr;
    QList<ui::TextField *> m_fields;
    QList<QWidget *> m_marks;
    ui::Text *m_quizHint = nullptr;
    ui::Switch *m_anonymous = nullptr;
    ui::Switch *m_multiple = nullptr;
    ui::Switch *m_quiz = nullptr;
    ui::TextField *m_explanation = nullptr;
};

} // namespace quillmar::chat
