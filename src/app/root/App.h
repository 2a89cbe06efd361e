#pragma once
// The app root: the single root navigator, whose first page is the root gate, under the layers
// that sit above every page, from outside in: the call bar layer, the top notice host and the
// floating round-video layer. It follows the theme mode of Appearance: the current theme
// becomes light or dark (following the system when the mode says so). The mouse's back button,
// anywhere in the app, goes back as Escape does: the nearest navigator (or compact card) around
// the pointer whose top page binds going back takes it.

#include <QWidget>

#include <memory>

namespace quillmar {

class CallBarLayer;
class Openers;
class RootGate;
class Services;

namespace ui {
class Navigator;
}
namespace desktop {
class ChatsToPane;
}
namespace widgets {
class TopNoticeMessenger;
}

class App : public QWidget {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("Quillmar");

    App(Services &services, Openers &openers, QWidget *parent = nullptr);
    ~App() override;

    // The root navigator: pages are pushed and popped through it.
    ui::Navigator &navigator() const { return *m_navigator; }
    RootGate &gate() const { return *m_gate; }
    widgets::TopNoticeMessenger &notices() const { return *m_notices; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void followThemeMode();

    Services &m_services;
    ui::Navigator *m_navigator;
    RootGate *m_gate;
    widgets::TopNoticeMessenger *m_notices;
    CallBarLayer *m_outer;
    std::unique_ptr<desktop::ChatsToPane> m_toPane;
};

} // namespace quillmar
