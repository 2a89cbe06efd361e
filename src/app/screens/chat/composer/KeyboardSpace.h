#pragma once
// The strip under the composer that holds either the room of the on-screen keyboard or the emoji
// panel, and makes the change between them smooth: the panel opens about as tall as the keyboard
// was (380 when no keyboard was seen), stands in the keyboard's place while it goes down, and when
// the user goes back to typing it stays until the keyboard has risen (or 700 ms passed, as on a
// desktop, which has no on-screen keyboard) before it glides away. On a desktop it simply slides
// the panel in (240 ms) and out (200 ms).
//
// The keyboard's height comes from an inset source (the window's bottom inset in logical pixels;
// none on a desktop), read by measure() after the first frame and whenever the window's metrics
// change; the delayed fallback goes through a scheduler the tests can replace.

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QVariantAnimation;

namespace quillmar::chat {

class KeyboardSpace : public QWidget {
    Q_OBJECT
public:
    static constexpr double defaultHeight = 380;
    static constexpr int awaitMs = 700;
    using InsetSource = std::function<double()>;
    using Scheduler = std::function<void(int ms, std::function<void()> then)>;

    // `panel` the panel shown at once (none: closed).
    explicit KeyboardSpace(QWidget *parent = nullptr, QWidget *panel = nullptr);

    // The inputs: the panel to show (none: closed; `toKeyboard` when it closed because the user
    // switched to the keyboard) and the height a search field of the panel asks for.
    void setPanel(QWidget *panel, bool toKeyboard = false);
    void setSearchHeight(std::optional<double> height);

    void setInsetSource(InsetSource source);
    void setScheduler(Scheduler scheduler);
    // Reads the keyboard's height again.
    void measure();

    QWidget *panel() const { return m_panel; }
    QWidget *shown() const { return m_shown; }
    double inset() const { return m_inset; }
    double keyboard() const { return m_keyboard; }
    double panelHeight() const { return m_height; }
    bool awaitingKeyboard() const { return m_awaitKeyboard; }
    // How far the panel is open (0..1), before easing.
    double openness() const;
    // The panel is sliding in or gliding away.
    bool moving() const;
    // The height the space takes now.
    double spaceHeight() const;
    // The height the panel is laid out at.
    double panelLayoutHeight() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void glideAway();
    void relayout();
    double eased() const;

    QPointer<QWidget> m_panel;
    QPointer<QWidget> m_shown;
    std::optional<double> m_searchHeight;
    double m_inset = 0;
    double m_keyboard = 0;
    double m_height = defaultHeight;
    bool m_awaitKeyboard = false;
    int m_waits = 0; // the current wait's number: a reopened panel ends the wait it started
    QVariantAnimation *m_open;
    InsetSource m_insetSource;
    Scheduler m_scheduler;
};

} // namespace quillmar::chat
