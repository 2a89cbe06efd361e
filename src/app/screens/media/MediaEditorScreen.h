#pragma once
// The media editor: a black full-window page with a top bar of tools, the stage in the middle
// and a bottom bar. On a photo or a video it hands back the edited attachment (Done); in story
// mode it adds links, one poll and a caption and posts the story itself (Share). Escape is the
// back action: it leaves the drawing tool, or asks before discarding edits.

#include "media/VideoPlayer.h"
#include "models/MediaInfo.h"
#include "screens/media/EditorState.h"

#include <QPointer>
#include <QWidget>
#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

class QLabel;
class QPlainTextEdit;

namespace quillmar::ui {
class Navigator;
class SnackBarHost;
}

namespace quillmar {

class ApiClient;
class ChatStore;
class DrawBar;
class EditorMusic;
class EditorStage;
class PhotoLoader;
class RoundIconButton;
class Spinner;

// The tool the editor opens with.
enum class EditorTool { draw, text, sticker, crop };

// What the editor reaches beyond itself: the store (stickers, posting a story), the service (the
// export's note), the pictures, and how a video is opened (the Qt player when empty).
struct EditorNeeds {
    ChatStore *store = nullptr;
    ApiClient *api = nullptr;
    PhotoLoader *photos = nullptr;
    VideoPlayerFactory videos;
};

class EditorPill;

class MediaEditorScreen : public QWidget {
    Q_OBJECT
public:
    MediaEditorScreen(LocalAttachment attachment, std::optional<EditorTool> startWith, bool story, EditorNeeds needs,
                      QWidget *parent = nullptr);
    ~MediaEditorScreen() override;

    EditorState &state() { return *m_state; }
    EditorStage *stage() const { return m_stage; }
    QPlainTextEdit *caption() const { return m_caption; }
    QString hint() const;
    ui::SnackBarHost *messages() const { return m_messages; }
    EditorMusic *music() const { return m_music; }

    // The controls' operations.
    void close();
    QCoro::Task<bool> mayLeave();
    QCoro::Task<> done();
    QCoro::Task<> share();
    QCoro::Task<> addSticker();
    QCoro::Task<> addLink(ItemPtr card = nullptr);
    QCoro::Task<> addPoll(ItemPtr card = nullptr);
    QCoro::Task<> addText(ItemPtr item = nullptr);
    QCoro::Task<> crop();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QCoro::Task<> openVideo();
    void rebuild();
    void buildTopBar();
    void layoutStage();
    void say(const QString &text);
    void finish(std::optional<QVariant> result);
    ui::Navigator *navigator() const;
    void run(QCoro::Task<> task, const char *where);

    std::unique_ptr<EditorState> m_state;
    std::optional<EditorTool> m_startWith;
    bool m_started = false;
    EditorNeeds m_needs;
    std::unique_ptr<VideoPlayer> m_video;

    QWidget *m_top;
    QWidget *m_area;
    Spinner *m_spinner;
    EditorStage *m_stage;
    QWidget *m_bottom;
    QLabel *m_hint = nullptr;
    EditorPill *m_pill = nullptr;
    QPlainTextEdit *m_caption = nullptr;
    DrawBar *m_drawBar;
    EditorMusic *m_music = nullptr;
    ui::SnackBarHost *m_messages;
    bool m_closing = false;
};

// Pushes the editor (not in story mode) over the window, fading in over 220 ms and out over
// 180 ms, and yields the edited attachment, or none when the user closed it.
QCoro::Task<std::optional<LocalAttachment>> editMedia(QWidget *context, LocalAttachment attachment,
                                                      std::optional<EditorTool> startWith = std::nullopt,
                                                      EditorNeeds needs = {});

} // namespace quillmar

Q_DECLARE_METATYPE(quillmar::LocalAttachment)
