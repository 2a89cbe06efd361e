#pragma once
// The composer bar at the foot of a chat: the reply or edit banner (or the link strip), the
// bot pills' slot, the pill-shaped field with the emoji toggle and the attach button, the send
// button that stands in for the record button once there is something to send (never while a
// recording runs: VoiceRecordButton), and the slot of the emoji panel below. The bar keeps no state of its own beyond its field: the chat screen's
// sending state hands it what to show (setState) and the actions its buttons and keys run.
//
// The field is a QPlainTextEdit of 1 to 6 lines that holds at most 5000 characters. On the
// desktop: Enter and keypad Enter send (not while an input method is composing, and not an empty
// new message), Shift+Enter breaks the line, Ctrl+V offers the clipboard's files or picture to the
// screen before pasting plain text, Up in an empty field edits the last message, Escape drops the
// reply or the edit, the formatting shortcuts mark the selection and Ctrl+K links it. The
// formatting strip stands above the field while words are selected; the field's text menu is
// Qt's standard one, tidied.

#include "models/ChatMessage.h"
#include "models/MediaInfo.h"
#include "screens/chat/composer/ComposerActions.h"

#include <QPlainTextEdit>
#include <QWidget>
#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class QVariantAnimation;

namespace quillmar {
class ApiClient;
class LinkPreviews;
class MediaCache;
class PhotoLoader;
}
namespace quillmar::ui {
class IconButton;
}
namespace quillmar::text {
class FormattingController;
class FormatStrip;
}

namespace quillmar::chat {

class ComposerField;
class KeyboardSpace;
class LinkStrip;
class MediaImage;
class RoundSend;
class VoiceRecordButton;

class Composer : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxLength = 5000;
    static constexpr int kMaxLines = 6;

    explicit Composer(QWidget *parent = nullptr);

    void setActions(ComposerActions actions) { m_actions = std::move(actions); }
    // Where the edit banner's thumbnail of the edited message's media comes from (none: icons only).
    void setMediaSources(MediaCache *cache, PhotoLoader *photos);
    // What the edit banner shows beside its text: nothing (""), "picture", or an icon's name.
    QString editThumb() const;
    const ComposerActions &actions() const { return m_actions; }
    void setState(ComposerState state);
    const ComposerState &state() const { return m_state; }
    // The space under the bar that holds the emoji panel.
    KeyboardSpace &keyboardSpace() const { return *m_space; }

    QPlainTextEdit &field() const;
    text::FormattingController &formatting() const { return *m_formatting; }
    text::FormatStrip &formatStrip() const { return *m_strip; }
    QString text() const;
    // The whole text replaced; the caret after it.
    void setText(const QString &text);
    void clear() { setText(QString()); }
    int cursorPosition() const;
    // An input method's pre-edit text is being composed.
    bool composing() const;
    bool editing() const { return bool(m_state.editing); }
    // What the bar shows now, for the screen's tests and the accessibility tree.
    bool showsSend() const;
    // The record button in the send slot, with the recording it runs.
    VoiceRecordButton &recordButton() const { return *m_record; }
    QString bannerTitle() const { return m_bannerTitle; }
    QString bannerSubtitle() const { return m_bannerSubtitle; }
    std::optional<QString> linkStrip() const { return m_linkShown; }
    // The strip's previews: from `previews` (none: the process's cache), asked of `api`.
    void setLinkPreviews(ApiClient *api, LinkPreviews *previews = nullptr);
    LinkStrip &linkStripView() const;
    QString placeholder() const;
    int visibleLines() const;

    // What fills the emoji panel's slot, built the first time the slot shows; null until then.
    void setPanelMaker(std::function<QWidget *()> make);
    QWidget *panel() const;

    // The bot pills' place before the field (the chat screen fills it in bot chats).
    QWidget &botPillSlot() const { return *m_botPills; }
    // The send menu under the send button ("Send without sound").
    void openSendMenu();

signals:
    // Send, Enter, or "Send without sound" (`silent`).
    void submitted(bool silent);
    // The banner's close, or Escape while replying or editing: the reply or the edit is dropped.
    void cancelled();
    // The attach button on a new message, and on an edited message that may take media.
    void attachPressed();
    void attachWhileEditingPressed();
    // The emoji button.
    void panelToggled();
    // The link preview's close: no preview for `link`.
    void previewDropped(const QString &link);
    // The user's own change of the text (not a draft, an edit or a text put back).
    void edited(const QString &text);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    friend class ComposerField;
    void rebuild();
    // The edit banner's thumbnail of the edited message's media (or of the media replacing it).
    void showEditThumb();
    void fitHeight();
    // The keys of the field; true when one was taken.
    bool key(QKeyEvent *event);
    void paste();
    static bool markupBlank(const QString &text);

    ComposerActions m_actions;
    ComposerState m_state;
    ComposerField *m_field = nullptr;
    text::FormattingController *m_formatting = nullptr;
    text::FormatStrip *m_strip = nullptr;
    QWidget *m_banner = nullptr;
    QWidget *m_linkRow = nullptr;
    QWidget *m_botPills = nullptr;
    QWidget *m_panel = nullptr;
    QWidget *m_panelSlot = nullptr; // the slot's own class lives in the .cpp
    KeyboardSpace *m_space = nullptr;
    ui::IconButton *m_emoji = nullptr;
    ui::IconButton *m_attach = nullptr;
    ui::IconButton *m_bannerClose = nullptr;
    ui::IconButton *m_linkClose = nullptr;
    RoundSend *m_send = nullptr;
    VoiceRecordButton *m_record = nullptr;
    QWidget *m_fieldPill = nullptr;
    // While a recording runs the pills and the field fade out (and take no pointer) under the
    // recording strip, and the formatting strip is left out.
    void followRecording();
    QVariantAnimation *m_recordFade = nullptr;
    bool m_recording = false;
    QString m_bannerTitle;
    QString m_bannerSubtitle;
    QString m_bannerIcon;
    std::optional<QString> m_linkShown;
    bool m_settingText = false;
    MediaCache *m_cache = nullptr;
    PhotoLoader *m_photos = nullptr;
    MediaImage *m_thumb = nullptr;
};

// The field: the text keys go to the bar first; pasting takes plain text only.
class ComposerField : public QPlainTextEdit {
    Q_OBJECT
public:
    static constexpr int kInset = 11; // above and below the lines
    explicit ComposerField(Composer *bar);
    QString preedit() const { return m_preedit; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    bool canInsertFromMimeData(const QMimeData *source) const override;
    void insertFromMimeData(const QMimeData *source) override;

private:
    Composer *m_bar;
    QString m_preedit;
};

// The round send button: a 46 px circle in the accent colour with a white icon; a click emits
// tapped(), a right click or a long press held().
class RoundSend : public QWidget {
    Q_OBJECT
public:
    RoundSend(QString icon, QString label, QWidget *parent = nullptr);
    void setIcon(const QString &icon, const QString &label);
    QString icon() const { return m_icon; }
    QSize sizeHint() const override { return {46, 46}; }

Q_SIGNALS:
    void tapped();
    void held();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QString m_icon;
    bool m_pressed = false;
    qint64 m_pressedAt = 0;
};

} // namespace quillmar::chat
