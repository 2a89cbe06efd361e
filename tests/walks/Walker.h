#pragma once
// The walks' driver: the real quillmar program on a display of its own, driven as a user drives
// it and read as a screen reader reads it.
//
// Each walk starts, in its own process: Xvfb on a free display (Xvfb picks it: -displayfd), a
// D-Bus session bus, the accessibility bus on it, optionally the Secret Service (gnome-keyring,
// unlocked), the demo service on 127.0.0.1 and quillmar as a child with a fresh QUILLMAR_HOME
// and Qt's AT-SPI bridge switched on. Every child runs in a process group of its own, dies with
// the walk's process, and is ended when the walk ends, however it ends; a watchdog ends the walk
// (with a screenshot) before its time is up.
//
// Input goes through the X server's test extension (pointer moves, clicks, keys, typed text);
// what the user sees is read over AT-SPI: controls found by role and name, their text, states and
// place on screen. The demo's log (GET /_demo/log) tells what reached the service. A wait that
// runs out saves a screenshot under the build folder, and a failing walk prints where its
// screenshots and the program's log are.

#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

namespace quillmar::walks {

using namespace std::chrono_literals;

// A child process in its own process group, its output into a file; ended on destruction.
class Child {
public:
    Child() = default;
    Child(const Child &) = delete;
    Child &operator=(const Child &) = delete;
    ~Child() { stop(); }

    // Starts `program` with `arguments` and the environment `environment` (NAME=value), its
    // standard input from /dev/null (or `input` written to it), its output into `log`; an open
    // file descriptor in `keep` stays open in the child. False when it could not be started.
    bool start(const QString &program, const QStringList &arguments, const QStringList &environment,
               const QString &log, int keep = -1, const QByteArray &input = {}, const QString &folder = {});
    // Ends the whole group: SIGTERM, then SIGKILL after `grace`.
    void stop(std::chrono::milliseconds grace = 3000ms);
    bool running();
    int pid() const { return m_pid; }
    QString log() const { return m_log; }

private:
    int m_pid = -1;
    QString m_log;
};

// What the walk asks the tree for: a role (AT-SPI's name of it, as "push button", "list item",
// "page tab", "check box", "text", "dialog", "label", "list"; empty: any) and a name, exact or
// contained. Only showing controls are found.
struct Control {
    QString role;
    QString name;
    bool partial = false; // the name is contained in the control's name (or its text)

    static Control named(QString name, QString role = {}) { return {std::move(role), std::move(name), false}; }
    static Control containing(QString name, QString role = {}) { return {std::move(role), std::move(name), true}; }
    QString describe() const;
};

// A control as read once.
struct Seen {
    QString role;
    QString name;
    QString description;
    QString text; // a text field's or a label's text
    QRect rect;   // on the screen
    bool focused = false;
    bool checked = false;
    bool selected = false;
};

struct WalkOptions {
    QStringList demoArguments;  // e.g. --approve-after, --ring-after
    bool secretService = false; // gnome-keyring in the walk's session, unlocked
    QStringList programEnvironment; // NAME=value added for quillmar
    QSize screen{1280, 800};
    bool signIn = true; // wait for the sign-in to go through and the chat list to show
};

class Walk : public ::testing::Test {
protected:
    Walk();
    ~Walk() override;
    void TearDown() override;

    // Starts the display, the buses, the demo service and the program (and, with `signIn`, waits
    // for the chat list). Fails the walk, with the reason, when any of them does not start.
    void start(WalkOptions options = {});
    // Ends the program and starts it again on the same home.
    void restartProgram();

    // ---- reading --------------------------------------------------------------------------
    std::optional<Seen> find(const Control &control);
    std::vector<Seen> findAll(const Control &control);
    // Waits until the control shows; fails the walk (with a screenshot) when it does not in time.
    std::optional<Seen> waitFor(const Control &control, std::chrono::milliseconds limit = 15s);
    // Waits until the control shows, without failing when it does not.
    std::optional<Seen> poll(const Control &control, std::chrono::milliseconds limit);
    // Waits until the control no longer shows.
    bool waitForGone(const Control &control, std::chrono::milliseconds limit = 10s);
    // Waits until `test` holds, checked every 100 ms; fails with `what` and a screenshot when not.
    bool waitUntil(const std::function<bool()> &test, const QString &what, std::chrono::milliseconds limit = 15s);
    // The control that has the keyboard focus in the program, if any.
    std::optional<Seen> focused();

    // ---- input ----------------------------------------------------------------------------
    void moveTo(QPoint at);
    void clickAt(QPoint at, int button = 1);
    // Waits for the control to show and stand still (a second at most), and clicks its centre;
    // false when it never showed.
    bool click(const Control &control, std::chrono::milliseconds limit = 15s);
    // Turns the wheel over `over` (toward the end) until the control shows; false when it never did.
    bool scrollTo(const Control &control, QPoint over, int notches = 60);
    // Types text (printable ASCII and newline-free) key by key.
    void type(const QString &text);
    // Presses a key by its X keysym name ("Return", "Escape", "Left", "v"), with modifiers held
    // ("Control_L", "Alt_L", "Shift_L").
    void press(const QString &key, const QStringList &modifiers = {});

    // Owns the X clipboard with `bytes` as `mime` (answered from a thread of the walk's own until
    // the walk ends or another client takes the clipboard over).
    void putOnClipboard(const QByteArray &bytes, const QString &mime);

    // ---- the service's side ---------------------------------------------------------------
    QJsonArray serviceLog();
    // Waits until an entry of the demo's log passes `test`; returns it (empty when none came).
    QJsonObject waitForLog(const std::function<bool(const QJsonObject &)> &test, const QString &what,
                           std::chrono::milliseconds limit = 15s);
    QString serviceUrl() const { return m_serviceUrl; }

    // ---- what was seen ----------------------------------------------------------------------
    QImage screenshot();
    // Saves a screenshot as <name>.png in the walk's folder; returns its path.
    QString saveScreenshot(const QString &name);
    QString folder() const { return m_folder; }
    // Writes the showing part of the program's accessibility tree to `path`, one control a line.
    void dumpTree(const QString &path);
    QString home() const { return m_home; }
    int programPid() const { return m_program.pid(); }
    // Whether the program still runs (a crash fails every walk).
    bool programRunning() { return m_program.running(); }

private:
    bool startProgram();
    bool startDisplay();
    bool startBus();
    bool startAccessibility();
    bool startKeyring();
    bool startService();
    void stopAll();
    void failWith(const QString &reason);
    QStringList baseEnvironment() const;
    void keyEvent(unsigned keycode, bool down);
    void sync();
    void *application(); // the program's AT-SPI application node (a new reference), or null

    WalkOptions m_options;
    QString m_folder;
    QString m_scratch; // the walk's temporary folder
    QString m_home;
    QString m_display; // ":N"
    QString m_busAddress;
    QString m_serviceUrl;
    int m_shots = 0;
    Child m_xvfb, m_bus, m_accessibility, m_keyring, m_service, m_program;
    int m_programRuns = 0;
    bool m_programExpected = false; // started and not stopped by the walk: its end is a fault
    bool m_programGone = false;     // it ended on its own: every later wait fails at once
    struct X;
    std::unique_ptr<X> m_x;
    struct Watchdog;
    std::unique_ptr<Watchdog> m_watchdog;
    struct Clipboard;
    std::unique_ptr<Clipboard> m_clipboard;
};

} // namespace quillmar::walks
