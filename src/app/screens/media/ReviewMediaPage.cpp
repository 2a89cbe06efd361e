#include "screens/media/ReviewMediaPage.h"

#include "media/MediaTools.h"
#include "theme/Theme.h"
#include "ui/Button.h"
#include "ui/Navigator.h"
#include "ui/Paint.h"
#include "ui/Text.h"
#include "util/Detached.h"

#include <QHBoxLayout>
#include <QImageReader>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace quillmar {

namespace {

constexpr int kThumb = 72;

// One item: its picture (photos) or a file icon, the name and the size, and the remove button.
class ReviewItem : public QWidget {
public:
    ReviewItem(const LocalAttachment &attachment, QWidget *parent) : QWidget(parent), m_attachment(attachment)
    {
        setFixedHeight(kThumb + 12);
        if (attachment.kind == QLatin1String("photo")) {
            QImageReader reader(attachment.path);
            reader.setAutoTransform(true);
            const QSize size = reader.size();
            if (size.isValid() && !size.isEmpty()) {
                reader.setScaledSize(size.scaled(kThumb, kThumb, Qt::KeepAspectRatioByExpanding));
                m_picture = reader.read();
            }
        }
        m_size = formatBytes(fileSize(attachment.path));
        remove = new ui::IconButton(QStringLiteral("close"), QStringLiteral("Remove"), this);
    }
    ui::IconButton *remove = nullptr;

protected:
    void resizeEvent(QResizeEvent *) override { remove->move(width() - remove->width() - 8, (height() - remove->height()) / 2); }
    void paintEvent(QPaintEvent *) override
    {
        const theme::Theme &theme = theme::CurrentTheme::instance().theme();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box(16, 6, kThumb, kThumb);
        painter.save();
        painter.setClipPath(ui::roundedRect(box, 10));
        if (!m_picture.isNull()) {
            const QSizeF image = m_picture.size();
            const QRectF source((image.width() - kThumb) / 2, (image.height() - kThumb) / 2, kThumb, kThumb);
            painter.drawImage(box, m_picture, source);
        } else {
            painter.fillRect(box, theme.scheme.surfaceContainerHighest);
            const QString icon = m_attachment.kind == QLatin1String("video") ? QStringLiteral("movie")
                                                                             : QStringLiteral("insert_drive_file");
            ui::drawIcon(painter, box, icon, theme.scheme.primary, 30);
        }
        painter.restore();
        const double left = box.right() + 14;
        const double right = width() - remove->width() - 16;
        ui::drawText(painter, QRectF(left, 18, right - left, 22), theme.textTheme.bodyLarge.withColor(theme.scheme.onSurface),
                     m_attachment.name, Qt::AlignLeft | Qt::AlignVCenter, 1);
        ui::drawText(painter, QRectF(left, 42, right - left, 20),
                     theme.textTheme.bodyMedium.withColor(theme.scheme.onSurfaceVariant), m_size,
                     Qt::AlignLeft | Qt::AlignVCenter, 1);
    }

private:
    LocalAttachment m_attachment;
    QImage m_picture;
    QString m_size;
};

} // namespace

ReviewMediaPage::ReviewMediaPage(QString title, std::shared_ptr<QList<LocalAttachment>> attachments, QString caption,
                                 bool editing, QWidget *parent)
    : QWidget(parent), m_title(std::move(title)), m_attachments(std::move(attachments))
{
    setObjectName(QStringLiteral("review-media"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 12);
    column->setSpacing(0);

    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(8, 8, 16, 8);
    auto *backButton = new ui::IconButton(QStringLiteral("arrow_back"), QStringLiteral("Back"), this);
    backButton->setObjectName(QStringLiteral("review-back"));
    connect(backButton, &ui::IconButton::clicked, this, &ReviewMediaPage::back);
    bar->addWidget(backButton);
    // The kit's text, in the theme's colours light and dark.
    bar->addWidget(new ui::Text(m_title, ui::Text::Role::titleLarge, this), 1);
    column->addLayout(bar);

    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // The page's surface shows through, not the platform's light base.
    scroll->viewport()->setAutoFillBackground(false);
    auto *list = new QWidget(scroll);
    m_items = new QVBoxLayout(list);
    m_items->setContentsMargins(0, 0, 0, 0);
    m_items->setSpacing(0);
    scroll->setWidget(list);
    list->setAutoFillBackground(false); // setWidget turns it on
    column->addWidget(scroll, 1);

    auto *foot = new QHBoxLayout;
    foot->setContentsMargins(16, 8, 16, 0);
    foot->setSpacing(12);
    m_caption = new QLineEdit(caption, this);
    m_caption->setObjectName(QStringLiteral("review-caption"));
    m_caption->setPlaceholderText(QStringLiteral("Add a caption…"));
    m_caption->setMaxLength(5000);
    m_caption->setMinimumHeight(44);
    foot->addWidget(m_caption, 1);
    auto *sendButton = new ui::Button(ui::Button::Kind::Filled, editing ? QStringLiteral("Save") : QStringLiteral("Send"), this);
    sendButton->setObjectName(QStringLiteral("review-send"));
    connect(sendButton, &ui::Button::clicked, this, &ReviewMediaPage::send);
    foot->addWidget(sendButton);
    column->addLayout(foot);
    // The keys go to the caption: what the user types captions the media, and Enter sends.
    setFocusProxy(m_caption);
    connect(m_caption, &QLineEdit::returnPressed, this, &ReviewMediaPage::send);
    fill();
}

void ReviewMediaPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_caption->setFocus(Qt::OtherFocusReason);
}

void ReviewMediaPage::fill()
{
    while (QLayoutItem *item = m_items->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (int i = 0; i < m_attachments->size(); ++i) {
        auto *row = new ReviewItem(m_attachments->at(i), m_items->parentWidget());
        row->remove->setObjectName(QStringLiteral("review-remove-%1").arg(i));
        connect(row->remove, &ui::IconButton::clicked, this, [this, i] { remove(i); });
        m_items->addWidget(row);
    }
    m_items->addStretch(1);
}

void ReviewMediaPage::remove(int index)
{
    if (index < 0 || index >= m_attachments->size())
        return;
    const LocalAttachment gone = m_attachments->takeAt(index);
    startDetached(cleanAttachment(gone), QStringLiteral("ReviewMediaPage.remove"));
    if (m_attachments->isEmpty()) {
        back();
        return;
    }
    fill();
}

void ReviewMediaPage::send()
{
    if (m_attachments->isEmpty())
        return;
    if (ui::Navigator *navigator = ui::Navigator::of(this))
        if (ui::Route *route = navigator->routeOf(this); route && route->isActive())
            route->pop(QVariant(m_caption->text()));
}

void ReviewMediaPage::back()
{
    if (ui::Navigator *navigator = ui::Navigator::of(this))
        if (ui::Route *route = navigator->routeOf(this); route && route->isActive())
            route->pop();
}

void ReviewMediaPage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), theme::CurrentTheme::instance().theme().scheme.surface);
}

QCoro::Task<std::optional<ReviewOutcome>> reviewMedia(QWidget *place, QString title, QList<LocalAttachment> attachments,
                                                      QString caption, bool editing)
{
    ui::Navigator *navigator = place ? ui::Navigator::rootOf(place) : nullptr;
    if (!navigator)
        co_return std::nullopt;
    auto list = std::make_shared<QList<LocalAttachment>>(std::move(attachments));
    auto *page = new ReviewMediaPage(std::move(title), list, std::move(caption), editing);
    ui::PopupOptions options;
    options.name = QStringLiteral("review-media");
    options.motion = ui::PopupMotion::FadeScale;
    options.scaleFrom = 0.94;
    options.barrierDismissible = false;
    options.popOnEscape = true;
    options.duration = std::chrono::milliseconds(280);
    options.reverseDuration = std::chrono::milliseconds(200);
    options.place = [](const QRect &area, QWidget *) { return area; };
    const std::optional<QVariant> answer = co_await navigator->pushPopup(page, options);
    if (!answer)
        co_return std::nullopt;
    ReviewOutcome outcome;
    outcome.caption = answer->toString();
    outcome.attachments = *list;
    co_return outcome;
}

QCoro::Task<> changeSentPhoto(QWidget *, MessagePtr, bool)
{
    co_return;
}

} // namespace quillmar
