#pragma once
// Signing a computer in from this signed-in app: the computer shows a QR code carrying a sign-in
// link; the user scans it here (or opens the link), sees which computer asks and confirms, and
// the service signs that computer in. The link's token is a secret: it is never logged, and a
// failed request's report never carries its path.

#include "models/DesktopAsking.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

namespace quillmar {
class ApiClient;
class CameraFeed;
class QrScanner;
namespace ui {
class Navigator;
class Text;
} // namespace ui
namespace widgets {
class FrameView;
}
} // namespace quillmar

namespace quillmar::signin {

// The sheet's content: the computer, where it is, the warning, "Cancel" and "Sign in".
QWidget *approveSheet(const DesktopAsking &asking);

// Shows what the service knows of the computer behind `token`, asks the user and approves.
// True once the computer is signed in; false when the user cancelled or a request failed (its
// failure has been shown as a bar).
QCoro::Task<bool> approveDesktopSignIn(ui::Navigator &navigator, ApiClient &api, QString token);

class LinkDesktopScreen : public QWidget {
    Q_OBJECT
public:
    static inline const QString kInstruction =
        QStringLiteral("Open Quillmar on your computer and point this camera at the QR code it shows.");
    static inline const QString kNotOurs = QStringLiteral(
        "That isn't a Quillmar sign-in code. Open Quillmar on your computer and scan the code it shows.");
    static inline const QString kNoCamera = QStringLiteral("No camera found on this computer.");

    explicit LinkDesktopScreen(ApiClient &api, std::unique_ptr<CameraFeed> camera, QWidget *parent = nullptr);
    ~LinkDesktopScreen() override;

    CameraFeed &camera() const { return *m_camera; }
    bool handling() const { return m_handling; }
    // The line under the camera: the message, else the instruction.
    QString shownText() const;
    widgets::FrameView *view() const { return m_view; }

    // The codes found in one camera frame (each its raw text, when readable).
    void seen(const QList<std::optional<QString>> &codes);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QCoro::Task<> handle(QString token);
    void render();

    ApiClient &m_api;
    std::unique_ptr<CameraFeed> m_camera;
    std::unique_ptr<QrScanner> m_scanner;
    bool m_handling = false;
    std::optional<QString> m_message;
    widgets::FrameView *m_view = nullptr;
    ui::Text *m_line = nullptr;
};

} // namespace quillmar::signin
