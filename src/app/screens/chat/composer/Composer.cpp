/*
 * Lays out and runs the message bar: banner, link strip, format strip, the pill with the text
 * field, the send or record button, and the emoji panel's space below. What to show comes in
 * through setState(), the text lives in the field, and rebuild() derives the visible parts from
 * the two again after a change of either. The user's actions leave as signals such as submitted,
 * cancelled and attachPressed, or through the m_actions callbacks, so sending itself happens
 * elsewhere. Keys reach the field first, which offers them to Composer::key() before its own
 * editing. The field's height follows its laid-out lines through fitHeight(), apart from
 * rebuild().
 */
#include "screens/chat/composer/Composer.h"

#include "screens/chat/composer/KeyboardSpace.h"
#include "screens/chat/parts/MediaImage.h"
#include "screens/chat/composer/VoiceRecordButton.h"

#include "platform/Platform.h"
#include "screens/chat/composer/LinkStrip.h"
#include "screens/chat/list/MessageRules.h"
#include "screens/text/FormatStrip.h"
#include "screens/text/FormattingController.h"
#include "state/ChatStore.h"
#include "theme/TextRoles.h"
#include "theme/Theme.h"
#include "ui/Button.h"
#include "ui/Menu.h"
#include "ui/Navigator.h"
#include "ui/Paint.h"
#include "ui/Tooltip.h"
#include "util/Detached.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QVariantAnimation>
#include <QPainterPath>
#include <QTextBlock>
#include <QTimer>
#include <QVBoxLayout>

namespace quillmar::chat {

namespace {

// Read anew at each call, so a repaint picks up the theme in force; nothing here is cached.
bool dark() { return theme::CurrentTheme::instance().brightness() == Brightness::Dark; }
QColor accent() { return dark() ? QColor(0xFF38BDF8) : QColor(0xFF0284C7); }
QColor grey() { return dark() ? QColor(0xFFA7B1BC) : QColor(0xFF6B7682); }
// QColor built from a single hex number ignores the alpha byte and is opaque, so the translucent
// fill has to be given as four components.
QColor fieldFill() { return dark() ? QColor(255, 255, 255, 18) : QColor(0xFFF1F3F6); }
QColor barColour()
{
    return dark() ? theme::CurrentTheme::instance().theme().scheme.surfaceContainerHigh : QColor(Qt::white);
}

// The banner row and the link strip: an icon, an accent bar, a title over a subtitle, and a close
// button at the right end.
class StripRow : public QWidget {
public:
    explicit StripRow(QWidget *parent) : QWidget(parent)
    {
        // 8 px of air over a 34 px band; the icon, the bar, the texts and the close button are all
        // placed against that band.
        setFixedHeight(42);
        close = new ui::IconButton(QStringLiteral("close"), QString(), this);
    }
    // Hides QWidget's own show() for callers holding a StripRow, hence setVisible() inside. A row
    // already visible gets no show event, so update() is what brings new texts to the screen.
    void show(QString iconName, QString titleText, QString subtitleText)
    {
        icon = std::move(iconName);
        title = std::move(titleText);
        subtitle = std::move(subtitleText);
        setVisible(true);
        update();
    }
    ui::IconButton *close = nullptr;
    QString icon, title, subtitle;
    // The edited message's media beside the text: a picture, or an icon on a tinted square.
    bool thumbShown = false;
    // Borrowed: the composer keeps one MediaImage and points this at it, or at null when an icon
    // is drawn instead.
    MediaImage *thumbImage = nullptr; // the picture, when one is drawn
    QString thumbIcon;
    static constexpr double kThumb = 36;
    // Centred on the 34 px band: 8 + (34 - 36) / 2 puts the top at 7, one pixel above the accent
    // bar's.
    QRectF thumbRect() const { return QRectF(60, 8 + (34 - kThumb) / 2, kThumb, kThumb); }

protected:
    void resizeEvent(QResizeEvent *) override { close->move(width() - 4 - close->width(), 8 + (34 - close->height()) / 2); }
    void paintEvent(QPaintEvent *) override
    {
        const theme::Theme &theme = theme::CurrentTheme::instance().theme();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        ui::drawIcon(painter, QRectF(14, 8 + 6, 22, 22), icon, accent(), 22);
        painter.setPen(Qt::NoPen);
        painter.setBrush(accent());
        painter.drawRoundedRect(QRectF(48, 8, 2.5, 34), 2, 2);
        // Text starts at 60, or at 60 + 36 + 10 = 106 with a thumbnail.
        double left = 60;
        if (thumbShown) {
            const QRectF box = thumbRect();
            QPainterPath clip;
            clip.addRoundedRect(box, 6, 6);
            // The rounded clip must not outlive the thumbnail: without the restore() below, the
            // title and subtitle would be clipped to its box as well.
            painter.save();
            painter.setClipPath(clip);
            if (thumbImage) {
                thumbImage->paint(painter, box, devicePixelRatioF());
            } else {
                QColor tint = accent();
                tint.setAlphaF(0.14f);
                painter.fillRect(box, tint);
                ui::drawIcon(painter, QRectF(box.center() - QPointF(10, 10), QSizeF(20, 20)), thumbIcon, accent(), 20);
            }
            painter.restore();
            left = box.right() + 10;
        }
        // Ends 4 px short of the close button, which itself stands 4 px from the edge as placed in
        // resizeEvent().
        const double right = width() - 4 - close->width() - 4;
        ui::drawText(painter, QRectF(left, 8, right - left, 17),
                     theme::TextRoles::strongCaption(theme.textTheme).withColor(accent()), title,
                     Qt::AlignLeft | Qt::AlignVCenter, 1);
        ui::drawText(painter, QRectF(left, 26, right - left, 18),
                     theme.textTheme.bodyMedium.withColor(theme.scheme.onSurfaceVariant), subtitle,
                     Qt::AlignLeft | Qt::AlignVCenter, 1);
    }
};

// The pill around the field, the emoji toggle and the attach button.
class FieldPill : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fieldFill());
        // Half of the 46 px that fitHeight() keeps as the field's least height, so a one-line pill
        // has half-circle ends; a taller one keeps the same corners.
        painter.drawRoundedRect(QRectF(rect()), 23, 23);
    }
};

// The emoji panel as the keyboard space under the bar holds it: the panel built the first time
// the slot shows (a label stands in while no maker is given).
class PanelSlot : public QWidget {
public:
    explicit PanelSlot(QWidget *parent) : QWidget(parent) {}
    // Called at most once per panel: showEvent() skips it as soon as a panel exists, so a maker
    // set later has no effect.
    std::function<QWidget *()> make;
    QWidget *panel = nullptr;

protected:
    void showEvent(QShowEvent *event) override
    {
        QWidget::showEvent(event);
        if (!panel && make) {
            panel = make();
            // The slot becomes the owner. setParent() also hides a widget, so the explicit show()
            // below is needed although the slot itself is being shown.
            panel->setParent(this);
            panel->setGeometry(rect());
            panel->show();
        }
    }
    void resizeEvent(QResizeEvent *) override
    {
        if (panel)
            panel->setGeometry(rect());
    }
    void paintEvent(QPaintEvent *) override
    {
        if (panel)
            return;
        const theme::Theme &theme = theme::CurrentTheme::instance().theme();
        QPainter painter(this);
        painter.fillRect(rect(), theme.scheme.surfaceContainer);
        ui::drawText(painter, QRectF(rect()), theme.textTheme.bodyMedium.withColor(theme.scheme.onSurfaceVariant),
                     QStringLiteral("Emoji, GIFs and stickers"), Qt::AlignCenter, 1);
    }
};

// Picked photos and videos are named by kind, since their file names tell little; other files keep
// their name.
QString replacementLabel(const LocalAttachment &attachment)
{
    if (attachment.kind == QLatin1String("photo"))
        return QStringLiteral("New photo");
    if (attachment.kind == QLatin1String("video"))
        return QStringLiteral("New video");
    return attachment.name;
}

} // namespace

// ---- the bar -----------------------------------------------------------------------------------

Composer::Composer(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("composer"));
    auto *column = new QVBoxLayout(this);
    // The single pixel at the top stays free for the hairline drawn in paintEvent().
    column->setContentsMargins(0, 1, 0, 0);
    column->setSpacing(0);

    auto *banner = new StripRow(this);
    banner->setObjectName(QStringLiteral("composer-banner"));
    banner->hide();
    m_banner = banner;
    m_bannerClose = banner->close;
    m_bannerClose->setObjectName(QStringLiteral("composer-cancel"));
    connect(m_bannerClose, &ui::IconButton::clicked, this, &Composer::cancelled);
    column->addWidget(m_banner);

    auto *link = new LinkStrip(this);
    m_linkRow = link;
    m_linkClose = link->closeButton();
    connect(link, &LinkStrip::closed, this, &Composer::previewDropped);
    column->addWidget(m_linkRow);

    auto *row = new QHBoxLayout;
    row->setContentsMargins(8, 7, 8, 7);
    row->setSpacing(6);
    // The bot pills' place: filled in bot chats once the bot views arrive.
    m_botPills = new QWidget(this);
    m_botPills->setObjectName(QStringLiteral("composer-bot-pills"));
    m_botPills->hide();
    row->addWidget(m_botPills);

    // Made before the pill because the formatting controller and the strip need it. It takes the
    // bar as its constructor argument to reach key(), and is moved into the pill further down.
    m_field = new ComposerField(this);
    m_formatting = new text::FormattingController(m_field);
    m_strip = new text::FormatStrip(*m_formatting, this);
    // Added to the column before the row is, which is what places the strip above the field
    // although the row was created earlier.
    column->addWidget(m_strip);

    auto *pill = new FieldPill(this);
    m_fieldPill = pill;
    pill->setObjectName(QStringLiteral("composer-pill"));
    auto *inside = new QHBoxLayout(pill);
    inside->setContentsMargins(6, 0, 6, 0);
    inside->setSpacing(2);
    m_emoji = new ui::IconButton(QStringLiteral("emoji_emotions"), QStringLiteral("Emoji, GIFs and stickers"), pill);
    m_emoji->setObjectName(QStringLiteral("composer-emoji"));
    connect(m_emoji, &ui::IconButton::clicked, this, &Composer::panelToggled);
    // Held at the bottom, so the buttons stay beside the last line when the field grows; the
    // attach, send and record buttons do the same.
    inside->addWidget(m_emoji, 0, Qt::AlignBottom);
    m_field->setParent(pill);
    inside->addWidget(m_field, 1, Qt::AlignVCenter);
    m_attach = new ui::IconButton(QStringLiteral("attach_file"), QStringLiteral("Attach"), pill);
    m_attach->setObjectName(QStringLiteral("composer-attach"));
    // The mode is read at the click, not when connecting, so one button serves both cases. While
    // editing a message without editAttach neither signal goes out.
    connect(m_attach, &ui::IconButton::clicked, this, [this] {
        if (!m_state.editing)
            emit attachPressed();
        else if (m_state.editAttach)
            emit attachWhileEditingPressed();
    });
    inside->addWidget(m_attach, 0, Qt::AlignBottom);
    row->addWidget(pill, 1);

    m_send = new RoundSend(QStringLiteral("send"), QStringLiteral("Send"), this);
    m_send->setObjectName(QStringLiteral("composer-send"));
    connect(m_send, &RoundSend::tapped, this, [this] { emit submitted(false); });
    connect(m_send, &RoundSend::held, this, [this] {
        // Saving an edit has no quiet variant, so a long press or right click does nothing while
        // editing.
        if (!m_state.editing)
            openSendMenu();
    });
    row->addWidget(m_send, 0, Qt::AlignBottom);
    m_record = new VoiceRecordButton(*this, m_actions, pill);
    // Both calls read busy() afresh: the first fades the pill, the second keeps the record button
    // in the send slot for as long as the recording lasts.
    connect(m_record, &VoiceRecordButton::busyChanged, this, [this] {
        followRecording();
        rebuild();
    });
    row->addWidget(m_record, 0, Qt::AlignBottom);
    column->addLayout(row);

    // Not put in the column: rebuild() hands the slot to the keyboard space below whenever the
    // panel is open.
    m_panelSlot = new PanelSlot(this);
    m_panelSlot->setObjectName(QStringLiteral("composer-panel"));
    m_panelSlot->hide();
    m_panel = m_space = new KeyboardSpace(this);
    column->addWidget(m_panel);

    connect(m_field, &QPlainTextEdit::textChanged, this, [this] {
        rebuild();
        // Only the user's own changes count as writing (not a draft, an edit or a text put back).
        if (!m_settingText)
            emit edited(text());
    });
    // At most kMaxLength characters: whatever an insertion puts past it is taken out again.
    connect(m_field->document(), &QTextDocument::contentsChange, this, [this](int position, int, int added) {
        // characterCount() includes the document's closing paragraph separator, hence the - 1.
        // Example: with the text 2 short of the limit, pasting 5 characters at p gives over = 3
        // and end = p + 5, so p + 2 to p + 5 is cut and the first two pasted characters stay.
        const int over = int(m_field->document()->characterCount() - 1) - kMaxLength;
        if (over <= 0 || added <= 0)
            return;
        QTextCursor cut(m_field->document());
        const int end = position + added;
        // The max() keeps the cut within what was just inserted; text that stood before it is not
        // touched, even if the excess is larger than the insertion.
        cut.setPosition(std::max(position, end - over));
        cut.setPosition(end, QTextCursor::KeepAnchor);
        cut.removeSelectedText();
        // The cut is made inside the document's report of the insertion, so nobody hears of it.
        m_formatting->highlighter().refresh();
    });
    // Tied to the layout rather than to the text, so lines that wrap anew after a change of width
    // resize the field too.
    connect(m_field->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            &Composer::fitHeight);
    // Only now, because rebuild() uses the banner, link strip, both round buttons and the panel's
    // space without checking that they exist.
    rebuild();
    fitHeight();
}

QPlainTextEdit &Composer::field() const { return *m_field; }

QString Composer::text() const { return m_field->toPlainText(); }

// Replaces the whole text from code: the display is rebuilt, but edited() stays silent, and the
// cursor ends up behind the last character. Undo history is lost, as setPlainText() clears it.
void Composer::setText(const QString &text)
{
    // textChanged fires inside setPlainText(), so the flag has to be up before the call and down
    // right after it.
    m_settingText = true;
    m_field->setPlainText(text);
    m_settingText = false;
    QTextCursor cursor = m_field->textCursor();
    cursor.movePosition(QTextCursor::End);
    m_field->setTextCursor(cursor);
}

int Composer::cursorPosition() const { return m_field->textCursor().position(); }

// Text still being composed by an input method is not part of text() yet; this is how key() learns
// of it.
bool Composer::composing() const { return !m_field->preedit().isEmpty(); }

// Asks relative to the bar, so the answer is right even while the bar or the screen around it is
// not shown.
bool Composer::showsSend() const { return m_send->isVisibleTo(this); }

QString Composer::placeholder() const { return m_field->placeholderText(); }

int Composer::visibleLines() const
{
    // A plain text document's layout reports its height in lines, not pixels. An empty field still
    // counts as 1.
    const int lines = int(m_field->document()->documentLayout()->documentSize().height());
    return std::clamp(lines, 1, kMaxLines);
}

// The maker is only stored; it runs when the slot is first shown, so opening a chat doesn't pay
// for the panel.
void Composer::setPanelMaker(std::function<QWidget *()> make)
{
    static_cast<PanelSlot *>(m_panelSlot)->make = std::move(make);
}

// Null until the panel has been opened for the first time.
QWidget *Composer::panel() const
{
    return static_cast<PanelSlot *>(m_panelSlot)->panel;
}

// Replaces the state as a whole, so callers pass a complete one rather than only what changed.
void Composer::setState(ComposerState state)
{
    m_state = std::move(state);
    rebuild();
}

// Read when an edit's picture is drawn, so they have to be set before an edit starts; with either
// one null the banner falls back to an icon.
void Composer::setMediaSources(MediaCache *cache, PhotoLoader *photos)
{
    m_cache = cache;
    m_photos = photos;
}

// Tells what the banner draws: empty for no thumbnail, "picture" for a real image, otherwise the
// icon's name.
QString Composer::editThumb() const
{
    const auto &banner = *static_cast<const StripRow *>(m_banner);
    if (!banner.thumbShown)
        return {};
    return banner.thumbImage ? QStringLiteral("picture") : banner.thumbIcon;
}

// Decides between no thumbnail, a picture and an icon. A picked replacement wins over the media
// the message already has. The banner's fields are reset first, so nothing from an earlier edit
// lingers.
void Composer::showEditThumb()
{
    auto &banner = *static_cast<StripRow *>(m_banner);
    const ComposerState &s = m_state;
    const bool hasMedia = s.editing && (s.replacement || s.editing->media || s.editing->local);
    banner.thumbShown = hasMedia;
    banner.thumbImage = nullptr;
    banner.thumbIcon.clear();
    if (!hasMedia)
        return;
    // What the picture shows, when it is a picture at all.
    std::optional<MediaImage::Inputs> picture;
    if (s.replacement) {
        if (s.replacement->kind == QLatin1String("photo"))
            picture = MediaImage::Inputs{.localPath = s.replacement->path};
        else
            banner.thumbIcon = s.replacement->kind == QLatin1String("video") ? QStringLiteral("movie")
                                                                              : QStringLiteral("insert_drive_file");
    } else {
        const ChatMessage &m = *s.editing;
        // A document shows the file icon even when the server has a preview for it.
        if (m.media && m.media->hasPreview && m.kind != QLatin1String("file"))
            picture = MediaImage::Inputs{.media = m.media,
                                         .localPath = m.local ? std::optional(m.local->path) : std::nullopt,
                                         .preview = true,
                                         .showGone = true};
        else
            banner.thumbIcon = m.kind == QLatin1String("video")   ? QStringLiteral("movie")
                               : m.kind == QLatin1String("voice") ? QStringLiteral("mic")
                                                                  : QStringLiteral("insert_drive_file");
    }
    // Reached with an icon already chosen, or with a picture that can't be loaded for want of
    // sources; only the second leaves the name empty and gets "image".
    if (!picture || !m_cache || !m_photos) {
        if (banner.thumbIcon.isEmpty())
            banner.thumbIcon = QStringLiteral("image");
        return;
    }
    banner.thumbIcon.clear();
    // Built once and reused for later edits. The banner does the painting, so a change in the
    // image, such as its bytes arriving, has to repaint the banner.
    if (!m_thumb) {
        m_thumb = new MediaImage(*m_cache, *m_photos, this);
        connect(m_thumb, &MediaImage::changed, m_banner, qOverload<>(&QWidget::update));
    }
    m_thumb->setInputs(*picture);
    m_thumb->show();
    banner.thumbImage = m_thumb;
}

void Composer::setLinkPreviews(ApiClient *api, LinkPreviews *previews)
{
    static_cast<LinkStrip *>(m_linkRow)->setSources(api, previews);
}

LinkStrip &Composer::linkStripView() const { return *static_cast<LinkStrip *>(m_linkRow); }

// Runs on each change of text as well as of state, so it must give the same result when repeated
// and must not alter the text, which would start it again. The banner's title is settled first:
// whether it is empty decides both the banner and the link strip.
void Composer::rebuild()
{
    const ComposerState &s = m_state;
    // The banner: the edit first, else the reply.
    m_bannerTitle.clear();
    m_bannerSubtitle.clear();
    if (s.editing) {
        m_bannerTitle = QStringLiteral("Edit message");
        m_bannerIcon = QStringLiteral("edit");
        if (s.replacement)
            m_bannerSubtitle = replacementLabel(*s.replacement);
        else
            m_bannerSubtitle = s.editing->text.isEmpty() ? labels::mediaLabel(*s.editing) : s.editing->text;
    } else if (s.replyTo) {
        m_bannerTitle = QStringLiteral("Reply to ") + s.replyName;
        m_bannerIcon = QStringLiteral("reply");
        m_bannerSubtitle = s.replyQuote;
    }
    auto *banner = static_cast<StripRow *>(m_banner);
    showEditThumb();
    if (m_bannerTitle.isEmpty()) {
        banner->hide();
    } else {
        // The row has room for one line, so a quote like "Hi\nthere" is shown as "Hi".
        banner->show(m_bannerIcon, m_bannerTitle, m_bannerSubtitle.section(QLatin1Char('\n'), 0, 0));
        m_bannerClose->setAccessibleName(s.editing ? QStringLiteral("Stop editing") : QStringLiteral("Cancel reply"));
    }

    // The link strip, only without a banner.
    m_linkShown.reset();
    if (m_bannerTitle.isEmpty()) {
        const std::optional<QString> link = firstLink(text());
        // The dismissal holds for that one link: when the text yields a different first link, the
        // strip comes back.
        if (link && link != s.noPreviewLink)
            m_linkShown = link;
    }
    auto *strip = static_cast<LinkStrip *>(m_linkRow);
    strip->setColours(accent(), theme::CurrentTheme::instance().theme().scheme.onSurfaceVariant, grey());
    strip->setLink(m_linkShown);

    // The same test as in showEditThumb(); change both together, or the "Caption" hint and the
    // thumbnail disagree.
    const bool hasMedia = s.editing && (s.replacement || s.editing->media || s.editing->local);
    m_field->setPlaceholderText(hasMedia ? QStringLiteral("Caption") : QStringLiteral("Message"));
    m_field->setAccessibleName(m_field->placeholderText());
    m_emoji->setIconName(s.panelOpen ? QStringLiteral("keyboard") : QStringLiteral("emoji_emotions"));
    m_emoji->setIconColour(s.panelOpen ? accent() : grey());
    m_emoji->setAccessibleName(s.panelOpen ? QStringLiteral("Keyboard") : QStringLiteral("Emoji, GIFs and stickers"));
    m_attach->setVisible(!s.editing || s.editAttach);
    m_attach->setAccessibleName(s.editing ? s.editAttachLabel : QStringLiteral("Attach"));
    // The object name changes with the mode, so a lookup by name finds this button as
    // "edit-attach" during an edit.
    m_attach->setObjectName(s.editing ? QStringLiteral("edit-attach") : QStringLiteral("composer-attach"));
    m_attach->setIconColour(grey());

    // The send slot: the record button while there is nothing to send.
    const bool blank = markupBlank(text());
    // An empty new message gives the record button, "hi" gives send, and an edit gives save even
    // with no text left, as when a caption is removed. A running recording overrides all of these.
    const bool send = (s.editing || !blank) && !m_record->busy(); // a recording keeps its button
    m_send->setVisible(send);
    m_record->setVisible(!send);
    if (s.editing)
        m_send->setIcon(QStringLiteral("check"), QStringLiteral("Save"));
    else
        m_send->setIcon(QStringLiteral("send"), QStringLiteral("Send"));
    // Called with unchanged values on most keystrokes; null stands for a closed panel.
    m_space->setPanel(s.panelOpen ? m_panelSlot : nullptr, s.panelToKeyboard);
}

// Fades the pill and the bot pills out while a recording runs and back in afterwards. They are
// faded rather than hidden, so the layout keeps their place and the row doesn't jump.
void Composer::followRecording()
{
    const bool recording = m_record->busy();
    // Only a real change goes on; a repeated signal would otherwise restart the fade.
    if (recording == m_recording)
        return;
    m_recording = recording;
    m_strip->setVisible(!recording);
    const QList<QWidget *> covered{m_fieldPill, m_botPills};
    for (QWidget *w : covered) {
        // Invisible widgets would still take clicks; the attribute shuts out their children too,
        // such as the emoji and attach buttons.
        w->setAttribute(Qt::WA_TransparentForMouseEvents, recording);
        if (!w->graphicsEffect())
            w->setGraphicsEffect(new QGraphicsOpacityEffect(w));
    }
    auto opacity = [covered] {
        auto *effect = qobject_cast<QGraphicsOpacityEffect *>(covered.first()->graphicsEffect());
        return effect ? effect->opacity() : 1.0;
    };
    if (!m_recordFade) {
        m_recordFade = new QVariantAnimation(this);
        m_recordFade->setDuration(120);
        m_recordFade->setEasingCurve(QEasingCurve::Linear);
        connect(m_recordFade, &QVariantAnimation::valueChanged, this, [covered](const QVariant &value) {
            for (QWidget *w : covered)
                if (auto *effect = qobject_cast<QGraphicsOpacityEffect *>(w->graphicsEffect()))
                    effect->setOpacity(value.toDouble());
        });
        // Stopping a fade midway doesn't emit this, only reaching its end does. Passing null
        // deletes the effect, which is why the loop above makes a new one for the next recording.
        connect(m_recordFade, &QVariantAnimation::finished, this, [this, covered] {
            // Back in full: no effect left to draw through.
            if (!m_recording)
                for (QWidget *w : covered)
                    w->setGraphicsEffect(nullptr);
        });
    }
    m_recordFade->stop();
    // Starts from the opacity in force, so a recording that ends during the fade-out turns back
    // from there without a jump.
    m_recordFade->setStartValue(opacity());
    m_recordFade->setEndValue(recording ? 0.0 : 1.0);
    m_recordFade->start();
}

// Only whitespace counts as blank: "  \n" does, while bare marks such as "****" do not.
bool Composer::markupBlank(const QString &text) { return text.trimmed().isEmpty(); }

void Composer::fitHeight()
{
    // 1 to 6 lines in view, 11 px above and below them; past six the field scrolls.
    // The height of the lines as laid out: styled lines (fixed-width letters, emoji) can be taller
    // than the font's line spacing.
    const int lines = visibleLines();
    QTextDocument *document = m_field->document();
    double pixels = 0;
    int laidLines = 0;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        pixels += document->documentLayout()->blockBoundingRect(block).height();
        // A block not laid out yet reports no lines; counting it as 1 also keeps the division
        // below from meeting zero.
        laidLines += std::max(1, block.layout()->lineCount());
    }
    // Past the limit the height is the average line times the lines shown. Nine lines of 180 px in
    // all give 180 * 6 / 9 = 120, and with the insets 142. A single 20 px line would give 42 and
    // is raised to 46.
    const double shown = laidLines <= lines ? pixels : pixels * lines / laidLines;
    m_field->setFixedHeight(std::max(46, int(std::ceil(shown)) + 2 * ComposerField::kInset));
    // The unclamped count, since visibleLines() stops at the limit and could never exceed it.
    const int all = int(m_field->document()->documentLayout()->documentSize().height());
    m_field->setVerticalScrollBarPolicy(all > kMaxLines ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

void Composer::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), barColour());
    painter.fillRect(QRect(0, 0, width(), 1), dark() ? QColor(255, 255, 255, 18) : QColor(0xFFE3E8EE));
}

void Composer::openSendMenu()
{
    // The menu needs a navigator to open in and the visible button as its anchor; without either,
    // nothing opens.
    ui::Navigator *navigator = ui::Navigator::of(this);
    if (!navigator || !m_send->isVisible())
        return;
    ui::MenuItem quiet;
    quiet.id = QStringLiteral("quiet");
    quiet.label = QStringLiteral("Send without sound");
    quiet.icon = QStringLiteral("notifications_off");
    std::vector<ui::MenuItem> items{quiet};
    // The answer comes later, when the chat may have been closed, so the callback checks that the
    // bar still exists. A menu closed without a choice sends nothing.
    QPointer<Composer> self(this);
    ui::showMenu(*navigator, std::move(items), m_send).onDone([self](const std::optional<QVariant> &value) {
        if (self && value && value->toString() == QLatin1String("quiet"))
            emit self->submitted(true);
    });
}

// Returns true when the key is used up, which keeps the field from seeing it; false leaves it to
// normal editing. Off the desktop every key is left to the field.
bool Composer::key(QKeyEvent *event)
{
    if (!isDesktop())
        return false;
    // Without the keypad flag, Enter on the number pad counts as a plain Enter and sends too.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const int key = event->key();
    if (key == Qt::Key_Escape) {
        if (m_state.editing || m_state.replyTo) {
            emit cancelled();
            return true;
        }
        return false;
    }
    // Ctrl+K (without Shift) links the selected words; without a selection it travels on.
    if (key == Qt::Key_K && (mods & Qt::ControlModifier) && !(mods & Qt::ShiftModifier) &&
        m_field->textCursor().hasSelection()) {
        // askLink() is a coroutine that waits for the user, while key() has to answer at once, so
        // it runs on its own.
        startDetached(text::askLink(*m_formatting), QStringLiteral("Composer.askLink"));
        return true;
    }
    // Any modifier fails this test, so Shift+Enter falls through to the field and breaks the line.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && mods == Qt::NoModifier) {
        // Enter to send: never while an input method composes, never an empty new message.
        if (composing())
            return true;
        // Swallowed rather than passed on, or Enter in an empty field would add a line. An edit
        // may be submitted blank.
        if (!m_state.editing && markupBlank(text()))
            return true;
        emit submitted(false);
        return true;
    }
    if (key == Qt::Key_Up && mods == Qt::NoModifier) {
        // The text must be truly empty, not just blank: after a single space, Up moves the cursor
        // as usual. The callback's answer decides whether the key was used.
        if (text().isEmpty() && !m_state.editing && m_actions.editLast)
            return m_actions.editLast();
        return false;
    }
    if (key == Qt::Key_V && mods == Qt::ControlModifier) {
        // Taken from the field so that files and pictures on the clipboard are tried first; the
        // field's own paste accepts text only.
        paste();
        return true;
    }
    // The formatting shortcuts.
    struct Mark {
        int key;
        Qt::KeyboardModifiers mods;
        const char *mark;
    };
    static const Mark marks[] = {
        {Qt::Key_B, Qt::ControlModifier, "**"},
        {Qt::Key_I, Qt::ControlModifier, "__"},
        {Qt::Key_U, Qt::ControlModifier, "^^"},
        {Qt::Key_X, Qt::ControlModifier | Qt::ShiftModifier, "~~"},
        {Qt::Key_M, Qt::ControlModifier | Qt::ShiftModifier, "`"},
        {Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier, "||"},
    };
    for (const Mark &m : marks) {
        // Modifiers are compared exactly, which is how Ctrl+X remains "cut" while Ctrl+Shift+X
        // strikes through.
        if (key == m.key && mods == m.mods) {
            m_formatting->wrapSelection(QLatin1String(m.mark), QLatin1String(m.mark));
            return true;
        }
    }
    // With Shift held, the same key may report itself as a period or as ">", depending on platform
    // and layout.
    if ((key == Qt::Key_Period || key == Qt::Key_Greater) && mods == (Qt::ControlModifier | Qt::ShiftModifier)) {
        m_formatting->quoteSelection();
        return true;
    }
    return false;
}

void Composer::paste()
{
    // True means the media was taken and the review runs by itself; the text on the clipboard is
    // then ignored.
    if (m_actions.pasteMedia && m_actions.pasteMedia())
        return;
    const QString text = QApplication::clipboard()->text();
    if (text.isEmpty())
        return;
    QTextCursor cursor = m_field->textCursor();
    // Replaces the selection, if there is one, in a single step.
    cursor.insertText(text);
    m_field->setTextCursor(cursor);
}

// ---- the field ---------------------------------------------------------------------------------

ComposerField::ComposerField(Composer *bar) : QPlainTextEdit(bar), m_bar(bar)
{
    setObjectName(QStringLiteral("composer-field"));
    setFrameShape(QFrame::NoFrame);
    setBackgroundVisible(false);
    viewport()->setAutoFillBackground(false);
    setTabChangesFocus(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setPlaceholderText(QStringLiteral("Message"));
    setAccessibleName(QStringLiteral("Message"));
    // No margin in the document: the space around the text comes from the viewport margins alone,
    // which is what fitHeight() adds as twice kInset.
    document()->setDocumentMargin(0);
    setViewportMargins(2, kInset, 2, kInset);
    const theme::Theme &theme = theme::CurrentTheme::instance().theme();
    setFont(theme::TextRoles::field(theme.textTheme).font());
    QPalette palette = this->palette();
    palette.setColor(QPalette::Text, theme.scheme.onSurface);
    palette.setColor(QPalette::PlaceholderText, grey());
    // Lets the pill painted behind the field show through.
    palette.setColor(QPalette::Base, Qt::transparent);
    setPalette(palette);
}

void ComposerField::keyPressEvent(QKeyEvent *event)
{
    if (m_bar->key(event)) {
        event->accept();
        return;
    }
    // Escape with nothing to drop travels on to the screen.
    if (event->key() == Qt::Key_Escape) {
        event->ignore();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void ComposerField::inputMethodEvent(QInputMethodEvent *event)
{
    // Stored before the base class handles the event, so whoever hears of a text change from it
    // finds composing() up to date.
    m_preedit = event->preeditString();
    QPlainTextEdit::inputMethodEvent(event);
}

void ComposerField::contextMenuEvent(QContextMenuEvent *event)
{
    // Qt's standard entries, tidied; shown without waiting for it to close.
    QMenu *menu = createStandardContextMenu(event->pos());
    text::tidyTextMenu(menu);
    // The caller owns the menu from createStandardContextMenu(), and popup() returns at once, so
    // the menu has to delete itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
    event->accept();
}

// Together with insertFromMimeData() this limits drops and the context menu's paste to plain text;
// styling is left behind.
bool ComposerField::canInsertFromMimeData(const QMimeData *source) const { return source && source->hasText(); }

void ComposerField::insertFromMimeData(const QMimeData *source)
{
    if (source && source->hasText())
        insertPlainText(source->text());
}

// ---- the round button --------------------------------------------------------------------------

RoundSend::RoundSend(QString icon, QString label, QWidget *parent) : QWidget(parent), m_icon(std::move(icon))
{
    setFixedSize(46, 46);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(label);
    ui::Tooltip::attach(this, label);
}

void RoundSend::setIcon(const QString &icon, const QString &label)
{
    m_icon = icon;
    setAccessibleName(label);
    ui::Tooltip::attach(this, label);
    update();
}

void RoundSend::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double scale = m_pressed ? 0.9 : 1.0;
    // Shrinks around the centre while pressed: 23 * 0.1 = 2.3 px off each side turns the 46 px
    // disc into one of 41.4.
    const QRectF disc = QRectF(rect()).adjusted(23 * (1 - scale), 23 * (1 - scale), -23 * (1 - scale), -23 * (1 - scale));
    painter.setPen(Qt::NoPen);
    painter.setBrush(accent());
    painter.drawEllipse(disc);
    // Moving the left edge by 3 shifts the rectangle's centre 1.5 px to the right, which balances
    // the arrow's lopsided shape.
    const QRectF glyph = m_icon == QLatin1String("send") ? disc.adjusted(3, 0, 0, 0) : disc;
    ui::drawIcon(painter, glyph, m_icon, Qt::white, 23);
}

void RoundSend::mousePressEvent(QMouseEvent *event)
{
    // A right click counts as a hold at once, on the press. m_pressed stays false, so its release
    // is ignored.
    if (event->button() == Qt::RightButton) {
        Q_EMIT held();
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    m_pressed = true;
    m_pressedAt = QDateTime::currentMSecsSinceEpoch();
    update();
}

void RoundSend::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_pressed || event->button() != Qt::LeftButton)
        return;
    m_pressed = false;
    update();
    const bool inside = rect().contains(event->position().toPoint());
    // Measured at the release, with no timer: 300 ms is a tap, 650 ms a hold, and the menu opens
    // only once the button is let go. Releasing outside the button gives neither, which lets the
    // user back out.
    const bool longPress = QDateTime::currentMSecsSinceEpoch() - m_pressedAt >= 500;
    if (!inside)
        return;
    if (longPress)
        Q_EMIT held();
    else
        Q_EMIT tapped();
}

} // namespace quillmar::chat
