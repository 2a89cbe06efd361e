#pragma once
// The read-only preview of a public channel, by its reference text: a decimal id or "@" and its
// username. It asks the service once and shows the avatar, the title, the size line and the
// description, or the failure's text.

#include <QString>
#include <QWidget>

namespace quillmar {

class ApiClient;
struct ChannelPreview;

namespace ui {
class Text;
}

class ChannelPreviewScreen : public QWidget {
    Q_OBJECT
public:
    ChannelPreviewScreen(ApiClient &api, QString reference, QWidget *parent = nullptr);

    QString reference() const { return m_reference; }
    // The shown texts, for tests: title, size line, description; or the failure alone.
    QStringList shownTexts() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void show(const ChannelPreview &channel);
    void showFailure(const QString &text);

    QString m_reference;
    QWidget *m_body = nullptr;
    QStringList m_shown;
};

} // namespace quillmar
