// The walks' driver: processes, X input and screenshots, the AT-SPI tree, the demo's log.
#include <atspi/atspi.h>
#include <dbus/dbus.h>

#include "Walker.h"

#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QThread>

#include <X11/Xatom.h>
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <arpa/inet.h>
#include <atomic>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace quillmar::walks {

namespace {

using Clock = std::chrono::steady_clock;

// Every child's process group, so the watchdog can end them from its thread.
std::mutex groupsLock;
// Each entry is the pid of a child that leads its own group, so the same number names the group.
// Child::start adds it, and Child::running or Child::stop takes it out once the leader has been
// waited for.
std::vector<int> liveGroups;

void addGroup(int pid)
{
    std::lock_guard lock(groupsLock);
    liveGroups.push_back(pid);
}

// A pid that has been waited for can be given to another process. An entry left behind would let
// killAllGroups signal a group that is not the walk's.
void removeGroup(int pid)
{
    std::lock_guard lock(groupsLock);
    std::erase(liveGroups, pid);
}

// The watchdog calls this just before it ends the process, so the children are neither waited for
// nor taken off the list. The negative pid addresses the whole group, including what a child has
// started itself.
void killAllGroups()
{
    std::lock_guard lock(groupsLock);
    for (const int pid : liveGroups)
        ::kill(-pid, SIGKILL);
}

bool executable(const QString &path)
{
    return ::access(path.toLocal8Bit().constData(), X_OK) == 0;
}

// Reads one line from `fd` within `limit` (the line without its end); none when nothing came.
std::optional<QByteArray> readLine(int fd, std::chrono::milliseconds limit)
{
    // Bytes are taken one at a time so that nothing after the line's end is consumed. If the other
    // side closes before a line end, the bytes read so far are returned. An empty line gives an
    // empty array and not none, which is why the callers test for both.
    QByteArray got;
    const auto end = Clock::now() + limit;
    while (Clock::now() < end) {
        pollfd p{fd, POLLIN, 0};
        // The cast cuts to whole milliseconds and can give 0 near the end, which would make poll
        // return at once and the loop spin. It therefore waits at least 1 ms. A timeout and an
        // interrupted call both go back to the check of the deadline.
        const int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count());
        if (::poll(&p, 1, std::max(1, left)) <= 0)
            continue;
        char c;
        const ssize_t n = ::read(fd, &c, 1);
        if (n <= 0)
            break;
        if (c == '\n')
            return got;
        got.append(c);
    }
    return got.isEmpty() ? std::nullopt : std::optional(got);
}

QString walkName()
{
    // The fixture is constructed while its test is the current one, so a walk's folder gets the
    // name "Suite.Name". The fallback serves a call made outside a test.
    const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
    return info ? QString::fromLatin1(info->test_suite_name()) + "." + QString::fromLatin1(info->name())
                : QStringLiteral("walk");
}

// Takes ownership of `text` and frees it, so it must only be given strings that the caller owns. A
// null, as the AT-SPI getters return on an error, becomes an empty string.
QString fromGChar(gchar *text)
{
    const QString out = text ? QString::fromUtf8(text) : QString();
    g_free(text);
    return out;
}

// Whether `name` gets an owner on the bus at `address` within 10 s, while `alive` holds (the
// child that should take it still runs).
bool busNameOwned(const QString &address, const char *name, const std::function<bool()> &alive)
{
    // A private connection may be closed by whoever opened it, while libdbus forbids closing a
    // shared one. This keeps the check apart from any other use of the bus in this process.
    DBusError error;
    dbus_error_init(&error);
    DBusConnection *bus = dbus_connection_open_private(address.toLatin1().constData(), &error);
    bool owned = false;
    if (bus && dbus_bus_register(bus, &error)) {
        const auto end = Clock::now() + 10s;
        while (!owned && Clock::now() < end && alive()) {
            // libdbus expects an error that is not set when a call is given one, so the last
            // round's error is cleared before it is used again.
            dbus_error_free(&error);
            dbus_error_init(&error);
            owned = dbus_bus_name_has_owner(bus, name, &error);
            if (!owned)
                std::this_thread::sleep_for(50ms);
        }
    }
    dbus_error_free(&error);
    if (bus) {
        // libdbus requires a private connection to be closed before its last reference is dropped.
        dbus_connection_close(bus);
        dbus_connection_unref(bus);
    }
    return owned;
}

} // namespace

// ---- Child -------------------------------------------------------------------------------------

bool Child::start(const QString &program, const QStringList &arguments, const QStringList &environment,
                  const QString &log, int keep, const QByteArray &input, const QString &folder)
{
    // What the child needs is converted before the fork, because converting allocates memory.
    // Another thread, such as the watchdog's, may hold the heap's lock at the moment of the fork,
    // and in the child nobody would ever release it.
    const QByteArray where = folder.toLocal8Bit();
    // One Child holds one process. Starting it again first ends the previous one, whose pid would
    // otherwise be lost.
    stop();
    m_log = log;
    // The program's path is also its first argument. execve does not search PATH, so the callers
    // pass a full path.
    std::vector<QByteArray> args{program.toLocal8Bit()};
    for (const QString &a : arguments)
        args.push_back(a.toLocal8Bit());
    std::vector<QByteArray> env;
    for (const QString &e : environment)
        env.push_back(e.toLocal8Bit());
    // These arrays only borrow the bytes held in `args` and `env`, which must stay unchanged until
    // the exec. execve finds the end of each array by its null pointer.
    std::vector<char *> argv, envp;
    for (QByteArray &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    for (QByteArray &e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    // Appending keeps the text of earlier runs when a program is started again on the same log.
    // Close-on-exec doesn't reach the copies that dup2 makes, so the child keeps the log only as
    // its standard output and error.
    const int out = ::open(log.toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    int in[2] = {-1, -1};
    if (out < 0 || ::pipe2(in, O_CLOEXEC) != 0) {
        if (out >= 0)
            ::close(out);
        return false;
    }
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Only async-signal-safe calls from here to exec.
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The death signal covers only a parent that dies after prctl. If it died between the fork
        // and that call, the child has a new parent by now and must leave on its own.
        if (::getppid() != parent)
            ::_exit(127);
        ::dup2(in[0], STDIN_FILENO);
        ::dup2(out, STDOUT_FILENO);
        ::dup2(out, STDERR_FILENO);
        // The one descriptor to be handed on, such as the pipe end on which Xvfb tells its number,
        // loses its close-on-exec flag. This happens in the child, so other children don't inherit
        // it.
        if (keep >= 0)
            ::fcntl(keep, F_SETFD, 0);
        // Exit code 126 means that the folder could not be entered, 127 that the program could not
        // be run. Neither reaches the caller of start, which has returned true by then: a failed
        // exec shows later as a child that has ended.
        if (!where.isEmpty() && ::chdir(where.constData()) != 0)
            ::_exit(126);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(out);
    ::close(in[0]);
    if (pid < 0) {
        ::close(in[1]);
        return false;
    }
    ::setpgid(pid, pid);
    // Parent and child both set the group, so it exists whichever of them runs first. From here on
    // a signal to the negative pid reaches it.
    addGroup(pid);
    m_pid = pid;
    // A pipe may take only part of the data, hence the loop. The write end is closed in either
    // case, so a child that reads its standard input finds the end of it after `input`, or at once
    // when there is none.
    if (!input.isEmpty()) {
        ssize_t written = 0;
        while (written < input.size()) {
            const ssize_t n = ::write(in[1], input.constData() + written, std::size_t(input.size() - written));
            if (n <= 0)
                break;
            written += n;
        }
    }
    ::close(in[1]);
    return true;
}

// More than a question: when the child has ended, this call collects it and resets m_pid, so later
// calls answer false without touching the system. The waits rely on it to notice a program that
// ended by itself.
bool Child::running()
{
    if (m_pid <= 0)
        return false;
    int status = 0;
    const pid_t got = ::waitpid(m_pid, &status, WNOHANG);
    if (got == m_pid) {
        // The leader is gone; what it left in its group goes too.
        ::kill(-m_pid, SIGKILL);
        removeGroup(m_pid);
        m_pid = -1;
        return false;
    }
    return true;
}

// Asks the whole group to end, gives the leader up to `grace`, then kills what is left. It returns
// only once the leader has been waited for. Calling it again, or with nothing started, does
// nothing.
void Child::stop(std::chrono::milliseconds grace)
{
    if (m_pid <= 0)
        return;
    ::kill(-m_pid, SIGTERM);
    const auto end = Clock::now() + grace;
    int status = 0;
    bool reaped = false;
    while (Clock::now() < end) {
        if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
            // The group is killed below even when its leader went in time, since other members may
            // still be running.
            reaped = true;
            break;
        }
        std::this_thread::sleep_for(20ms);
    }
    ::kill(-m_pid, SIGKILL);
    // A pid can be waited for only once. After the SIGKILL this wait may block, as the end is
    // certain.
    if (!reaped)
        ::waitpid(m_pid, &status, 0);
    removeGroup(m_pid);
    m_pid = -1;
}

// ---- Control -----------------------------------------------------------------------------------

QString Control::describe() const
{
    // A control with role "button" and name "Send" reads as: button "Send". A partial one reads
    // as: button containing "Send". Without a role the first word is "control". The three values
    // go in with one call, so a percent sign in a name is not taken for a placeholder.
    return QStringLiteral("%1 %2\"%3\"")
        .arg(role.isEmpty() ? QStringLiteral("control") : role, partial ? QStringLiteral("containing ") : QString(), name);
}

// ---- the fixture -------------------------------------------------------------------------------

struct Walk::X {
    Display *display = nullptr;
    Window root = 0;
    int width = 0, height = 0;
    // This must run while the X server is still up, which is why stopAll resets the struct before
    // it stops Xvfb.
    ~X()
    {
        if (display)
            XCloseDisplay(display);
    }
};

// Ends the walk before the test runner's time limit does: a screenshot, the children ended, exit.
struct Walk::Watchdog {
    std::mutex lock;
    std::condition_variable wake;
    bool done = false;
    std::thread thread;

    Watchdog(std::chrono::seconds limit, std::function<void()> onExpiry)
    {
        thread = std::thread([this, limit, onExpiry = std::move(onExpiry)] {
            std::unique_lock guard(lock);
            // True means that `done` was set in time, even if that happened before the wait began.
            // False means that the limit passed.
            if (wake.wait_for(guard, limit, [this] { return done; }))
                return;
            // The order matters: the screenshot needs the X server, which is one of the children
            // killed next. _Exit runs no destructors and flushes nothing, so the output is flushed
            // by hand.
            onExpiry();
            killAllGroups();
            std::fflush(nullptr);
            std::_Exit(1);
        });
    }
    ~Watchdog()
    {
        {
            // Setting the flag under the lock keeps the notification from falling between the
            // thread's check of `done` and its going to sleep, where it would be lost.
            std::lock_guard guard(lock);
            done = true;
        }
        wake.notify_all();
        thread.join();
    }
};

// The clipboard's owner: a hidden window of its own connection that answers what is asked of
// the CLIPBOARD selection (its targets, and the data in the one type it holds).
struct Walk::Clipboard {
    // Set by the destructor, or by the thread itself when another client takes the clipboard over.
    std::atomic<bool> stop{false};
    std::thread thread;

    Clipboard(const QString &display, QByteArray bytes, QByteArray mime)
    {
        // Without a display no thread is started, and the destructor's joinable check covers that
        // case.
        Display *d = XOpenDisplay(display.toLocal8Bit().constData());
        if (!d)
            return;
        const Window window = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
        const Atom clipboard = XInternAtom(d, "CLIPBOARD", False);
        const Atom targets = XInternAtom(d, "TARGETS", False);
        const Atom type = XInternAtom(d, mime.constData(), False);
        XSetSelectionOwner(d, clipboard, window, CurrentTime);
        // Waits until the server has handled the request, so a paste sent right after the
        // constructor finds this owner.
        XSync(d, False);
        // From here the connection and the window belong to the thread, which also destroys them.
        // The bytes are moved into it, so they live as long as it answers requests.
        thread = std::thread([this, d, window, clipboard, targets, type, bytes = std::move(bytes)] {
            while (!stop) {
                while (XPending(d)) {
                    XEvent event;
                    XNextEvent(d, &event);
                    if (event.type == SelectionClear)
                        stop = true;
                    if (event.type != SelectionRequest)
                        continue;
                    const XSelectionRequestEvent &request = event.xselectionrequest;
                    XEvent reply{};
                    reply.xselection.type = SelectionNotify;
                    reply.xselection.display = d;
                    reply.xselection.requestor = request.requestor;
                    reply.xselection.selection = request.selection;
                    reply.xselection.target = request.target;
                    reply.xselection.time = request.time;
                    // Older clients may send no property. The selection convention then has the
                    // owner use the target's name for it.
                    reply.xselection.property = request.property ? request.property : request.target;
                    if (request.selection != clipboard) {
                        // A reply that names no property tells the requestor that it was refused.
                        reply.xselection.property = None;
                    } else if (request.target == targets) {
                        // Xlib takes 32-bit format data as an array of longs, which is what an
                        // Atom is, even where a long has 64 bits. The 2 counts items, not bytes.
                        const Atom offered[] = {targets, type};
                        XChangeProperty(d, request.requestor, reply.xselection.property, XA_ATOM, 32, PropModeReplace,
                                        reinterpret_cast<const unsigned char *>(offered), 2);
                    } else if (request.target == type) {
                        XChangeProperty(d, request.requestor, reply.xselection.property, type, 8, PropModeReplace,
                                        reinterpret_cast<const unsigned char *>(bytes.constData()), int(bytes.size()));
                    } else {
                        reply.xselection.property = None;
                    }
                    // The notification goes out after the property is written, because the
                    // requestor reads the property as soon as it arrives.
                    XSendEvent(d, request.requestor, False, 0, &reply);
                    XFlush(d);
                }
                std::this_thread::sleep_for(5ms);
            }
            XDestroyWindow(d, window);
            XCloseDisplay(d);
        });
    }
    ~Clipboard()
    {
        stop = true;
        if (thread.joinable())
            thread.join();
    }
};

namespace {
// libatspi's state belongs to the process, not to a fixture. The flag therefore outlives a walk
// and tells the next one in this process to close the old connection first.
bool atspiStarted = false;
// Counted from the fixture's constructor, so starting the display, the buses and the programs uses
// up part of it.
constexpr auto kWalkLimit = 55s;
} // namespace

Walk::Walk()
{
    // The clipboard and the watchdog use Xlib from threads of their own, so this has to come
    // before the other Xlib calls.
    XInitThreads();
    m_folder = QStringLiteral(QUILLMAR_WALKS_DIR "/") + walkName();
    // Emptied first, so the logs and screenshots in it come from this run alone.
    QDir(m_folder).removeRecursively();
    QDir().mkpath(m_folder);
    // mkdtemp writes the folder's real name over the X's in place. On failure m_scratch stays
    // empty, which start() checks and reports.
    QByteArray scratch = QDir::tempPath().toLocal8Bit() + "/quillmar-walk-XXXXXX";
    if (::mkdtemp(scratch.data()))
        m_scratch = QString::fromLocal8Bit(scratch);
    // The home lasts as long as the fixture, so a program started again by restartProgram finds
    // its earlier data.
    m_home = m_scratch + "/home";
    const QString display = QString();
    m_watchdog = std::make_unique<Watchdog>(kWalkLimit, [this] {
        std::fprintf(stderr, "The walk ran out of its %llds: ended.\n", static_cast<long long>(kWalkLimit.count()));
        if (!m_display.isEmpty()) {
            // A connection of the watchdog's own: the walk's may be in use.
            if (Display *d = XOpenDisplay(m_display.toLocal8Bit().constData())) {
                const Window root = DefaultRootWindow(d);
                XWindowAttributes attributes;
                // The size is asked of the server, since the walk's own X struct is used by
                // another thread.
                XGetWindowAttributes(d, root, &attributes);
                if (XImage *image = XGetImage(d, root, 0, 0, unsigned(attributes.width), unsigned(attributes.height), AllPlanes, ZPixmap)) {
                    // QImage only wraps the pixels here and copies nothing, so the picture must be
                    // saved before the XImage is destroyed.
                    QImage(reinterpret_cast<const uchar *>(image->data), attributes.width, attributes.height,
                           image->bytes_per_line, QImage::Format_RGB32)
                        .save(m_folder + "/timed-out.png");
                    XDestroyImage(image);
                }
                XCloseDisplay(d);
            }
        }
        std::fprintf(stderr, "Screenshot: %s/timed-out.png\nProgram log: %s/quillmar.log\nService log: %s/demo.log\n",
                     qPrintable(m_folder), qPrintable(m_folder), qPrintable(m_folder));
    });
}

// The watchdog goes after stopAll, so a child that hangs while ending is still covered by the
// limit. The scratch folder goes last because the children work in it. After a normal TearDown the
// second stopAll finds nothing left to stop.
Walk::~Walk()
{
    stopAll();
    m_watchdog.reset();
    if (!m_scratch.isEmpty())
        QDir(m_scratch).removeRecursively();
}

void Walk::TearDown()
{
    // Tested before anything is stopped, as otherwise the deliberate end below would look like a
    // crash. m_programGone carries over an end that waitUntil noticed earlier.
    if (m_programGone || (m_programExpected && !m_program.running()))
        ADD_FAILURE() << "quillmar is no longer running (crashed or quit); its log: " << qPrintable(m_folder)
                      << "/quillmar.log";
    m_programExpected = false;
    if (HasFailure()) {
        // The evidence of a failure is gathered while the display and the program still run. After
        // stopAll there is neither a picture nor a tree to save.
        const QString shot = m_x ? saveScreenshot(QStringLiteral("failure")) : QString();
        if (m_program.pid() > 0)
            dumpTree(m_folder + "/tree.txt");
        std::printf("Walk folder: %s\n", qPrintable(m_folder));
        if (!shot.isEmpty())
            std::printf("Screenshot: %s\n", qPrintable(shot));
        std::printf("Program log: %s/quillmar.log\nService log: %s/demo.log\n", qPrintable(m_folder),
                    qPrintable(m_folder));
        std::fflush(stdout);
    }
    stopAll();
}

// Stops in reverse of the dependencies: the clients go before the buses and the display they use.
// This process's own X connection is closed before Xvfb ends, because Xlib by default exits the
// process when its server disappears.
void Walk::stopAll()
{
    m_clipboard.reset();
    m_program.stop();
    m_service.stop();
    m_keyring.stop(500ms);
    m_accessibility.stop(1000ms);
    m_bus.stop(1000ms);
    m_x.reset();
    m_xvfb.stop(1000ms);
}

void Walk::failWith(const QString &reason)
{
    ADD_FAILURE() << qPrintable(reason);
}

// Built from scratch and not copied from the test's own environment, so the user's settings don't
// leak into the children. The display and the bus address are added once known, so each step of
// start() passes on what the earlier ones found.
QStringList Walk::baseEnvironment() const
{
    const QString user = m_scratch + "/user";
    QStringList env{
        "PATH=/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin",
        "HOME=" + user,
        "XDG_RUNTIME_DIR=" + m_scratch + "/run",
        "XDG_CONFIG_HOME=" + user + "/.config",
        "XDG_DATA_HOME=" + user + "/.local/share",
        "XDG_CACHE_HOME=" + user + "/.cache",
        "LANG=C.UTF-8",
    };
    if (!m_display.isEmpty())
        env << "DISPLAY=" + m_display;
    if (!m_busAddress.isEmpty())
        env << "DBUS_SESSION_BUS_ADDRESS=" + m_busAddress;
    return env;
}

// The order is fixed, as every child needs the display or bus address set up before it. A step
// that fails has already recorded its reason, hence the bare returns.
void Walk::start(WalkOptions options)
{
    m_options = std::move(options);
    if (m_scratch.isEmpty())
        return failWith(QStringLiteral("could not make the walk's temporary folder"));
    QDir().mkpath(m_scratch + "/user");
    QDir().mkpath(m_home);
    QDir().mkpath(m_scratch + "/downloads");
    QDir().mkpath(m_scratch + "/run");
    // The XDG rules ask for a runtime folder that only its owner can access.
    QFile::setPermissions(m_scratch + "/run", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (!startDisplay() || !startBus() || !startAccessibility())
        return;
    if (m_options.secretService && !startKeyring())
        return;
    if (!startService() || !startProgram())
        return;
    // With `signIn` the walk gets control once the chat list shows a known entry, not merely once
    // the window is up.
    if (m_options.signIn)
        waitFor(Control::named(QStringLiteral("Tamsin"), QStringLiteral("list item")), 30s);
}

bool Walk::startDisplay()
{
    const QString xvfb = QStringLiteral("/usr/bin/Xvfb");
    if (!executable(xvfb)) {
        failWith(QStringLiteral("no virtual display: /usr/bin/Xvfb is missing (install the Debian package xvfb)"));
        return false;
    }
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0) {
        failWith(QStringLiteral("no virtual display: no pipe for Xvfb"));
        return false;
    }
    // Xvfb picks a free display number itself and tells it on the descriptor.
    const QStringList arguments{"-displayfd", QString::number(pipe[1]), "-screen", "0",
                                QStringLiteral("%1x%2x24").arg(m_options.screen.width()).arg(m_options.screen.height()),
                                "-nolisten", "tcp", "-noreset", "+extension", "XTEST"};
    // The pipe's write end is the descriptor to keep, so Xvfb inherits it under the same number
    // that the arguments name.
    const bool started = m_xvfb.start(xvfb, arguments, baseEnvironment(), m_folder + "/xvfb.log", pipe[1]);
    ::close(pipe[1]);
    // This process has closed its own write end by now. If Xvfb dies early, the read therefore
    // ends at once and doesn't wait out the 15 s.
    const std::optional<QByteArray> number = started ? readLine(pipe[0], 15s) : std::nullopt;
    ::close(pipe[0]);
    if (!number || number->trimmed().isEmpty()) {
        failWith(QStringLiteral("Xvfb did not start (see %1/xvfb.log)").arg(m_folder));
        return false;
    }
    // The descriptor gives the bare number, so "99" becomes ":99".
    m_display = ":" + QString::fromLatin1(number->trimmed());
    m_x = std::make_unique<X>();
    m_x->display = XOpenDisplay(m_display.toLocal8Bit().constData());
    if (!m_x->display) {
        failWith(QStringLiteral("cannot open the virtual display %1").arg(m_display));
        return false;
    }
    int event = 0, error = 0, major = 0, minor = 0;
    // The pointer and the keyboard are driven through this extension alone, so its absence is
    // reported here and not at the first click.
    if (!XTestQueryExtension(m_x->display, &event, &error, &major, &minor)) {
        failWith(QStringLiteral("the virtual display has no XTEST extension"));
        return false;
    }
    // The root window covers the whole screen. Pointer positions, screenshots and the rectangles
    // read from the tree thus share one origin.
    m_x->root = DefaultRootWindow(m_x->display);
    m_x->width = DisplayWidth(m_x->display, DefaultScreen(m_x->display));
    m_x->height = DisplayHeight(m_x->display, DefaultScreen(m_x->display));
    ::setenv("DISPLAY", m_display.toLocal8Bit().constData(), 1);
    return true;
}

bool Walk::startBus()
{
    const QString daemon = QStringLiteral("/usr/bin/dbus-daemon");
    if (!executable(daemon)) {
        failWith(QStringLiteral("no session bus: /usr/bin/dbus-daemon is missing (install the Debian package dbus)"));
        return false;
    }
    // A session bus that starts no services on demand: what the walk needs it starts itself (a
    // Secret Service activated behind its back would prompt for a new keyring's password).
    const QString config = m_scratch + "/session-bus.conf";
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly)
        || file.write(QByteArrayLiteral(
               "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
               " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
               "<busconfig>\n  <type>session</type>\n  <listen>unix:tmpdir=/tmp</listen>\n"
               "  <auth>EXTERNAL</auth>\n  <policy context=\"default\">\n"
               "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n    <allow eavesdrop=\"true\"/>\n"
               "    <allow own=\"*\"/>\n  </policy>\n</busconfig>\n"))
               < 0) {
        failWith(QStringLiteral("no session bus: cannot write %1").arg(config));
        return false;
    }
    // Closing writes out the buffered text before the daemon reads the file.
    file.close();
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0)
        return false;
    // With --nofork the process started here is the daemon itself, so m_bus can watch and stop it.
    // A daemon that put itself in the background would leave the Child with a pid that has ended.
    const bool started = m_bus.start(daemon,
        {"--config-file=" + config, "--nofork", "--nopidfile", "--print-address=" + QString::number(pipe[1])},
        baseEnvironment(),
        m_folder + "/bus.log", pipe[1]);
    ::close(pipe[1]);
    const std::optional<QByteArray> address = started ? readLine(pipe[0], 10s) : std::nullopt;
    ::close(pipe[0]);
    if (!address || address->isEmpty()) {
        failWith(QStringLiteral("the session bus did not start (see %1/bus.log)").arg(m_folder));
        return false;
    }
    // Stored for the children's environment. The setenv below is for this process, whose own
    // libatspi finds the session bus through that variable.
    m_busAddress = QString::fromLatin1(address->trimmed());
    ::setenv("DBUS_SESSION_BUS_ADDRESS", address->trimmed().constData(), 1);
    return true;
}

bool Walk::startAccessibility()
{
    const QString launcher = QStringLiteral("/usr/libexec/at-spi-bus-launcher");
    if (!executable(launcher) || !executable(QStringLiteral("/usr/libexec/at-spi2-registryd"))) {
        failWith(QStringLiteral("no accessibility bus: at-spi-bus-launcher is missing (install the Debian package at-spi2-core)"));
        return false;
    }
    if (!m_accessibility.start(launcher, {"--launch-immediately"}, baseEnvironment(), m_folder + "/atspi.log")) {
        failWith(QStringLiteral("the accessibility bus launcher did not start"));
        return false;
    }
    // Ready once the launcher owns its name on the session bus.
    const bool owned = busNameOwned(m_busAddress, "org.a11y.Bus", [this] { return m_accessibility.running(); });
    if (!owned) {
        failWith(QStringLiteral("the accessibility bus did not come up (see %1/atspi.log)").arg(m_folder));
        return false;
    }
    // A walk that ran earlier in this process was connected to a bus that is gone. The library has
    // to be shut down before it can connect to the new one.
    if (atspiStarted)
        atspi_exit();
    atspi_init();
    atspiStarted = true;
    // Both are in milliseconds: 3 s for an ordinary call and 15 s for an application that is just
    // starting.
    atspi_set_timeout(3000, 15000);
    AtspiAccessible *desktop = atspi_get_desktop(0);
    // Without the cache every question goes to the program, so a wait sees a change and not an
    // older answer.
    atspi_accessible_set_cache_mask(desktop, ATSPI_CACHE_NONE);
    GError *failure = nullptr;
    // The number of children doesn't matter here. A call that returns without an error shows that
    // the registry is up.
    atspi_accessible_get_child_count(desktop, &failure);
    const bool answered = failure == nullptr;
    g_clear_error(&failure);
    g_object_unref(desktop);
    if (!answered) {
        failWith(QStringLiteral("the accessibility registry does not answer (see %1/atspi.log)").arg(m_folder));
        return false;
    }
    return true;
}

// The password travels through the input of Child::start, which closes the pipe after it, so the
// daemon sees where it ends. The secrets name on the bus then tells that the service is ready.
bool Walk::startKeyring()
{
    const QString keyring = QStringLiteral("/usr/bin/gnome-keyring-daemon");
    if (!executable(keyring)) {
        failWith(QStringLiteral("no Secret Service: gnome-keyring-daemon is missing (install the Debian package gnome-keyring)"));
        return false;
    }
    // Unlocked with a password on its standard input: a login keyring of the walk's own.
    if (!m_keyring.start(keyring, {"--foreground", "--unlock", "--components=secrets"}, baseEnvironment(),
                         m_folder + "/keyring.log", -1, QByteArrayLiteral("walk"))) {
        failWith(QStringLiteral("gnome-keyring-daemon did not start"));
        return false;
    }
    const bool owned = busNameOwned(m_busAddress, "org.freedesktop.secrets", [this] { return m_keyring.running(); });
    if (!owned)
        failWith(QStringLiteral("the Secret Service did not come up (see %1/keyring.log)").arg(m_folder));
    return owned;
}

bool Walk::startService()
{
    // Port 0 lets the system choose a free port, so walks can run side by side. The service tells
    // its address in the first line of its log.
    QStringList arguments{"--port", "0", "--approve-after", "0.5"};
    arguments += m_options.demoArguments; // the last value of an option counts
    const QString log = m_folder + "/demo.log";
    if (!m_service.start(QStringLiteral(QUILLMAR_DEMO_SERVICE), arguments, baseEnvironment(), log)) {
        failWith(QStringLiteral("the demo service did not start"));
        return false;
    }
    // The test also succeeds when the service has ended, so the wait doesn't run to its limit for
    // nothing. Whether an address was found then tells the two cases apart.
    const bool up = waitUntil(
        [&] {
            QFile file(log);
            if (!file.open(QIODevice::ReadOnly))
                return false;
            const QByteArray first = file.readLine().trimmed();
            if (first.startsWith("http://127.0.0.1:"))
                m_serviceUrl = QString::fromLatin1(first);
            return !m_serviceUrl.isEmpty() || !m_service.running();
        },
        QStringLiteral("the demo service's address"), 15s);
    if (!up || m_serviceUrl.isEmpty()) {
        failWith(QStringLiteral("the demo service did not start (see %1)").arg(log));
        return false;
    }
    return true;
}

bool Walk::startProgram()
{
    QStringList env = baseEnvironment();
    env << "QT_QPA_PLATFORM=xcb"
        << "QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1"
        << "QUILLMAR_HOME=" + m_home << "QUILLMAR_API_BASE=" + m_serviceUrl
        << "QUILLMAR_DOWNLOADS=" + m_scratch + "/downloads";
    // The browser engine's sandbox cannot run as root.
    if (::geteuid() == 0)
        env << "QTWEBENGINE_DISABLE_SANDBOX=1";
    env += m_options.programEnvironment;
    // From the second run on, a line in the log marks where the new run begins. It is appended
    // before the child opens the same file.
    ++m_programRuns;
    const QString log = m_folder + "/quillmar.log";
    if (m_programRuns > 1) {
        QFile file(log);
        if (file.open(QIODevice::Append))
            file.write("\n---- started again on the same home ----\n");
    }
    if (!m_program.start(QStringLiteral(QUILLMAR_PROGRAM), {}, env, log, -1, {}, m_scratch + "/user")) {
        failWith(QStringLiteral("quillmar did not start"));
        return false;
    }
    // Up once its window is in the accessibility tree.
    const bool up = waitUntil(
        [&] {
            // Until the program has registered there is nothing to count. The wait goes on while
            // it runs and ends as soon as it doesn't, which the check after the wait turns into a
            // failure.
            auto *app = static_cast<AtspiAccessible *>(application());
            if (!app)
                return !m_program.running();
            GError *error = nullptr;
            const int windows = atspi_accessible_get_child_count(app, &error);
            g_clear_error(&error);
            g_object_unref(app);
            return windows > 0;
        },
        QStringLiteral("quillmar's window in the accessibility tree"), 20s);
    if (!up || !m_program.running()) {
        failWith(QStringLiteral("quillmar did not come up (see %1)").arg(log));
        return false;
    }
    // Set only now, so an end during startup is reported as "did not come up". From here on
    // waitUntil and TearDown count an end as a failure.
    m_programExpected = true;
    return true;
}

// The flag is cleared first, so the intended end is not taken for a crash. startProgram sets it
// again once the window is up. The long grace lets the program finish its work after SIGTERM
// before it is killed.
void Walk::restartProgram()
{
    m_programExpected = false;
    m_program.stop(10s);
    startProgram();
}

// ---- reading the tree --------------------------------------------------------------------------

void *Walk::application()
{
    // The program is recognised by its process id, not by its name. The caller owns the reference
    // returned and must release it. Null means that the program is not started or not registered
    // yet.
    if (m_program.pid() <= 0)
        return nullptr;
    AtspiAccessible *desktop = atspi_get_desktop(0);
    GError *error = nullptr;
    const int count = atspi_accessible_get_child_count(desktop, &error);
    g_clear_error(&error);
    AtspiAccessible *found = nullptr;
    for (int i = 0; i < count && !found; ++i) {
        AtspiAccessible *app = atspi_accessible_get_child_at_index(desktop, i, &error);
        g_clear_error(&error);
        if (!app)
            continue;
        const guint pid = atspi_accessible_get_process_id(app, &error);
        g_clear_error(&error);
        if (int(pid) == m_program.pid()) {
            atspi_accessible_set_cache_mask(app, ATSPI_CACHE_NONE);
            found = app;
        } else {
            g_object_unref(app);
        }
    }
    g_object_unref(desktop);
    return found;
}

namespace {

// `states`, `role` and `name` were already fetched by the caller and are passed in to save calls
// over the bus. `states` is only borrowed and must not be null. A node without a component or text
// interface keeps an empty rectangle or text.
Seen read(AtspiAccessible *node, AtspiStateSet *states, const QString &role, const QString &name)
{
    Seen seen;
    seen.role = role;
    seen.name = name;
    GError *error = nullptr;
    seen.description = fromGChar(atspi_accessible_get_description(node, &error));
    g_clear_error(&error);
    seen.focused = atspi_state_set_contains(states, ATSPI_STATE_FOCUSED);
    seen.checked = atspi_state_set_contains(states, ATSPI_STATE_CHECKED);
    seen.selected = atspi_state_set_contains(states, ATSPI_STATE_SELECTED);
    if (AtspiComponent *component = atspi_accessible_get_component_iface(node)) {
        // Screen coordinates can be used directly for clicks and for cutting a piece out of a
        // screenshot.
        if (AtspiRect *r = atspi_component_get_extents(component, ATSPI_COORD_TYPE_SCREEN, &error)) {
            seen.rect = QRect(r->x, r->y, r->width, r->height);
            g_free(r);
        }
        g_clear_error(&error);
        g_object_unref(component);
    }
    if (AtspiText *text = atspi_accessible_get_text_iface(node)) {
        seen.text = fromGChar(atspi_text_get_text(text, 0, -1, &error));
        g_clear_error(&error);
        g_object_unref(text);
    }
    return seen;
}

// Walks the showing part of the tree under `node`, depth first, reading what `wanted` asks for.
// `visit` returns false to stop.
void walkTree(AtspiAccessible *node, int depth, int &budget,
              const std::function<bool(AtspiAccessible *, AtspiStateSet *, const QString &, const QString &)> &visit,
              bool &stop)
{
    // `budget` is shared by the whole walk and counts hidden nodes too, while `depth` limits a
    // single branch. Reaching either limit raises no error: the search just goes on with what it
    // has found.
    if (stop || --budget < 0 || depth > 60)
        return;
    GError *error = nullptr;
    AtspiStateSet *states = atspi_accessible_get_state_set(node);
    // Either state is enough, and a node that gives no states counts as showing. A hidden node is
    // skipped with everything below it. Only the root, the application itself, is exempt.
    const bool showing = !states || atspi_state_set_contains(states, ATSPI_STATE_SHOWING)
                         || atspi_state_set_contains(states, ATSPI_STATE_VISIBLE);
    if (depth > 0 && !showing) {
        if (states)
            g_object_unref(states);
        return;
    }
    const QString role = fromGChar(atspi_accessible_get_role_name(node, &error));
    g_clear_error(&error);
    const QString name = fromGChar(atspi_accessible_get_name(node, &error));
    g_clear_error(&error);
    // The application node is not offered to `visit`. The node and its states are valid only
    // during the call, so `visit` must copy what it wants to keep.
    if (depth > 0 && !visit(node, states, role, name)) {
        stop = true;
        if (states)
            g_object_unref(states);
        return;
    }
    if (states)
        g_object_unref(states);
    const int count = atspi_accessible_get_child_count(node, &error);
    g_clear_error(&error);
    for (int i = 0; i < count && !stop; ++i) {
        AtspiAccessible *child = atspi_accessible_get_child_at_index(node, i, &error);
        g_clear_error(&error);
        if (!child)
            continue;
        walkTree(child, depth + 1, budget, visit, stop);
        g_object_unref(child);
    }
}

// An empty role fits any role. Names are compared with case, in full unless the control is
// partial.
bool matches(const Control &control, const QString &role, const QString &name)
{
    if (!control.role.isEmpty() && role != control.role)
        return false;
    return control.partial ? name.contains(control.name) : name == control.name;
}

} // namespace

std::vector<Seen> Walk::findAll(const Control &control)
{
    std::vector<Seen> found;
    auto *app = static_cast<AtspiAccessible *>(application());
    if (!app)
        return found;
    // More nodes than this are not visited, which bounds the time a single look can take.
    int budget = 5000;
    bool stop = false;
    walkTree(app, 0, budget,
        [&](AtspiAccessible *node, AtspiStateSet *states, const QString &role, const QString &name) {
            if (matches(control, role, name)) {
                found.push_back(read(node, states, role, name));
            } else if (control.partial && (control.role.isEmpty() || role == control.role)
                       && (role == QLatin1String("text") || role == QLatin1String("label"))) {
                // A partial control may also be found by its content: a text field named "Message"
                // that holds "see you at noon" fits "noon". The role is tested first because
                // reading the text costs further calls over the bus.
                Seen seen = read(node, states, role, name);
                if (seen.text.contains(control.name))
                    found.push_back(std::move(seen));
            }
            return true;
        },
        stop);
    g_object_unref(app);
    return found;
}

// Unlike walkTree this also writes hidden nodes, though not what lies below them, so the file can
// show that a control existed but was not showing.
void Walk::dumpTree(const QString &path)
{
    QFile file(path);
    auto *app = static_cast<AtspiAccessible *>(application());
    if (!app || !file.open(QIODevice::WriteOnly))
        return;
    std::function<void(AtspiAccessible *, int)> dump = [&](AtspiAccessible *node, int depth) {
        GError *error = nullptr;
        AtspiStateSet *states = atspi_accessible_get_state_set(node);
        const bool showing = !states || atspi_state_set_contains(states, ATSPI_STATE_SHOWING)
                             || atspi_state_set_contains(states, ATSPI_STATE_VISIBLE);
        const QString role = fromGChar(atspi_accessible_get_role_name(node, &error));
        g_clear_error(&error);
        const QString name = fromGChar(atspi_accessible_get_name(node, &error));
        g_clear_error(&error);
        const Seen seen = read(node, states ? states : atspi_state_set_new(nullptr), role, name);
        if (states)
            g_object_unref(states);
        // A button one level down gives a line such as: button "Send" [] 10,20 80x30 focused,
        // indented by two blanks. The size follows the position, and text is cut after 80
        // characters.
        file.write(QStringLiteral("%1%2 \"%3\" [%4] %5,%6 %7x%8%9%10\n")
                       .arg(QString(depth * 2, QLatin1Char(' ')), role, name, seen.description)
                       .arg(seen.rect.x()).arg(seen.rect.y()).arg(seen.rect.width()).arg(seen.rect.height())
                       .arg(seen.focused ? QStringLiteral(" focused") : QString(),
                            seen.text.isEmpty() ? QString() : " text=\"" + seen.text.left(80) + "\"")
                       .toUtf8());
        if (!showing && depth > 0)
            return;
        const int count = atspi_accessible_get_child_count(node, &error);
        g_clear_error(&error);
        for (int i = 0; i < count && i < 500; ++i) {
            AtspiAccessible *child = atspi_accessible_get_child_at_index(node, i, &error);
            g_clear_error(&error);
            if (child) {
                dump(child, depth + 1);
                g_object_unref(child);
            }
        }
    };
    dump(app, 0);
    g_object_unref(app);
}

std::optional<Seen> Walk::find(const Control &control)
{
    std::vector<Seen> all = findAll(control);
    if (all.empty())
        return std::nullopt;
    // The first in tree order, parents before their children. With several matches, a walk that
    // needs another one must use findAll.
    return all.front();
}

std::optional<Seen> Walk::focused()
{
    std::optional<Seen> found;
    auto *app = static_cast<AtspiAccessible *>(application());
    if (!app)
        return found;
    int budget = 5000;
    bool stop = false;
    walkTree(app, 0, budget,
        [&](AtspiAccessible *node, AtspiStateSet *states, const QString &role, const QString &name) {
            // The window's frame can report the focus as well. It is passed over so that the
            // search goes on to the control inside it.
            if (states && atspi_state_set_contains(states, ATSPI_STATE_FOCUSED) && role != QLatin1String("frame")) {
                found = read(node, states, role, name);
                return false;
            }
            return true;
        },
        stop);
    g_object_unref(app);
    return found;
}

// Looks every 100 ms and records a failure unless `test` succeeds in time. Once the program is
// known to be gone, later waits fail at once and don't each use up their limit.
bool Walk::waitUntil(const std::function<bool()> &test, const QString &what, std::chrono::milliseconds limit)
{
    if (m_programGone) {
        ADD_FAILURE() << "quillmar is gone: no " << qPrintable(what);
        return false;
    }
    const auto end = Clock::now() + limit;
    while (true) {
        if (test())
            return true;
        // Asked after the test, so a result that is already there counts even if the program has
        // just ended. The flags change here because a program that ended is not expected back.
        if (m_programExpected && !m_program.running()) {
            m_programExpected = false;
            m_programGone = true;
            ADD_FAILURE() << "quillmar ended while the walk waited for " << qPrintable(what) << "; its log: "
                          << qPrintable(m_folder) << "/quillmar.log";
            return false;
        }
        // The deadline is checked after the test, so the test runs at least once, even with a
        // limit of zero, and once more after the last sleep.
        if (Clock::now() >= end)
            break;
        std::this_thread::sleep_for(100ms);
    }
    const QString shot = m_x ? saveScreenshot(QStringLiteral("waited")) : QString();
    ADD_FAILURE() << "waited " << limit.count() << " ms for " << qPrintable(what) << " in vain"
                  << (shot.isEmpty() ? std::string() : " (screenshot: " + shot.toStdString() + ")");
    return false;
}

// Like waitFor, but a control that doesn't appear is no failure. This suits a walk that goes on
// differently in that case.
std::optional<Seen> Walk::poll(const Control &control, std::chrono::milliseconds limit)
{
    const auto end = Clock::now() + limit;
    do {
        if (std::optional<Seen> seen = find(control))
            return seen;
        std::this_thread::sleep_for(100ms);
    } while (Clock::now() < end);
    return std::nullopt;
}

std::optional<Seen> Walk::waitFor(const Control &control, std::chrono::milliseconds limit)
{
    std::optional<Seen> seen;
    // `seen` keeps the result of the last look, so it is empty when the wait ran out.
    waitUntil([&] { return (seen = find(control)).has_value(); }, control.describe(), limit);
    return seen;
}

// A control that is only hidden counts as gone too, since find() doesn't look at nodes that aren't
// showing.
bool Walk::waitForGone(const Control &control, std::chrono::milliseconds limit)
{
    return waitUntil([&] { return !find(control); }, control.describe() + " to go", limit);
}

// ---- input -------------------------------------------------------------------------------------

void Walk::sync()
{
    // XSync returns when the server has processed the input, not when the program has reacted to
    // it. The short sleep gives the program time to do so.
    XSync(m_x->display, False);
    std::this_thread::sleep_for(15ms);
}

void Walk::moveTo(QPoint at)
{
    if (!m_x)
        return;
    XTestFakeMotionEvent(m_x->display, DefaultScreen(m_x->display), at.x(), at.y(), CurrentTime);
    sync();
}

void Walk::clickAt(QPoint at, int button)
{
    if (!m_x)
        return;
    moveTo(at);
    // No window manager runs: the window under the pointer takes the keyboard as one would give it
    // on a click.
    Window rootReturn = 0, child = 0;
    int rx = 0, ry = 0, wx = 0, wy = 0;
    unsigned mask = 0;
    // `child` is the top-level window under the pointer. Over the bare background there is none,
    // and the focus stays where it was.
    if (XQueryPointer(m_x->display, m_x->root, &rootReturn, &child, &rx, &ry, &wx, &wy, &mask) && child)
        XSetInputFocus(m_x->display, child, RevertToParent, CurrentTime);
    XTestFakeButtonEvent(m_x->display, unsigned(button), True, CurrentTime);
    sync();
    // The button stays down for a moment, as with a real click, and does not go down and up in the
    // same instant.
    std::this_thread::sleep_for(40ms);
    XTestFakeButtonEvent(m_x->display, unsigned(button), False, CurrentTime);
    sync();
    std::this_thread::sleep_for(60ms);
}

bool Walk::click(const Control &control, std::chrono::milliseconds limit)
{
    // A user clicks what they see standing still: while a page slides over the control (its place
    // in the tree is already final), the picture there changes from one look to the next. A control
    // that moves by itself (a pulsing button) is clicked once it has shown for a second.
    std::optional<Seen> seen;
    QImage before;
    QElapsedTimer showing;
    const bool shown = waitUntil(
        [&] {
            seen = find(control);
            if (!seen || seen->rect.isEmpty()) {
                // A control that disappears, or has no size yet, starts its second anew when it
                // comes back.
                showing.invalidate();
                return false;
            }
            if (!showing.isValid())
                showing.start();
            // Only the control's own area is compared, so movement elsewhere on the screen doesn't
            // delay the click.
            const QImage now = screenshot().copy(seen->rect);
            // The first look has nothing to compare with, so a click needs at least two, about 100
            // ms apart. An image of another size counts as different too, so a control that grows
            // or shrinks is not still.
            const bool still = !before.isNull() && now == before;
            before = now;
            return still || showing.elapsed() >= 1000;
        },
        control.describe() + " to click", limit);
    if (!shown)
        return false;
    clickAt(seen->rect.center());
    return true;
}

bool Walk::scrollTo(const Control &control, QPoint over, int notches)
{
    // Rounded up to whole turns: 10 notches become (10 + 2) / 3 = 4 turns, that is 12 notches.
    notches = (notches + 2) / 3; // three notches a turn
    if (!m_x)
        return false;
    moveTo(over);
    for (int i = 0; i <= notches; ++i) {
        // Looked for before each turn, so a control already in view is found without scrolling.
        // One in the tree without a size doesn't count.
        if (std::optional<Seen> seen = find(control); seen && !seen->rect.isEmpty())
            return true;
        for (int notch = 0; notch < 3; ++notch) {
            // Button 5 is the wheel turned down in X, and each press and release is one notch.
            XTestFakeButtonEvent(m_x->display, 5, True, CurrentTime);
            XTestFakeButtonEvent(m_x->display, 5, False, CurrentTime);
        }
        sync();
        std::this_thread::sleep_for(60ms);
    }
    const QString shot = saveScreenshot(QStringLiteral("scrolled"));
    ADD_FAILURE() << "scrolled " << notches * 3 << " notches for " << qPrintable(control.describe()) << " in vain (screenshot: "
                  << qPrintable(shot) << ")";
    return false;
}

void Walk::keyEvent(unsigned keycode, bool down)
{
    XTestFakeKeyEvent(m_x->display, keycode, down ? True : False, CurrentTime);
    sync();
}

// Names are X keysym names, such as "Return" or "Control_L". The modifiers go down in the order
// given, the key is struck, and they come up in reverse.
void Walk::press(const QString &key, const QStringList &modifiers)
{
    if (!m_x)
        return;
    std::vector<unsigned> held;
    for (const QString &modifier : modifiers) {
        const KeySym sym = XStringToKeysym(modifier.toLatin1().constData());
        const unsigned code = XKeysymToKeycode(m_x->display, sym);
        // An unknown modifier records a failure, but the key is still pressed with the others, and
        // those that went down are released below.
        if (!code) {
            ADD_FAILURE() << "no key for " << qPrintable(modifier);
            continue;
        }
        keyEvent(code, true);
        held.push_back(code);
    }
    const KeySym sym = XStringToKeysym(key.toLatin1().constData());
    const unsigned code = sym == NoSymbol ? 0 : XKeysymToKeycode(m_x->display, sym);
    if (!code) {
        ADD_FAILURE() << "no key for " << qPrintable(key);
    } else {
        keyEvent(code, true);
        keyEvent(code, false);
    }
    for (auto it = held.rbegin(); it != held.rend(); ++it)
        keyEvent(*it, false);
    std::this_thread::sleep_for(30ms);
}

void Walk::type(const QString &text)
{
    if (!m_x)
        return;
    const unsigned shift = XKeysymToKeycode(m_x->display, XK_Shift_L);
    for (const QChar c : text) {
        // For printable ASCII the X keysym has the same number as the character, so no table is
        // needed. Characters outside that range are reported and skipped by the next check.
        const KeySym sym = c == QLatin1Char(' ') ? XK_space : KeySym(c.unicode());
        const unsigned code = c.unicode() >= 0x20 && c.unicode() < 0x7f ? XKeysymToKeycode(m_x->display, sym) : 0;
        if (!code) {
            ADD_FAILURE() << "cannot type " << QString(c).toStdString() << " on the walk's keyboard";
            continue;
        }
        // The key's unshifted symbol is compared with the one wanted. For "a" they agree. For "A"
        // the same key gives "a" first, so Shift is held.
        const bool shifted = XkbKeycodeToKeysym(m_x->display, KeyCode(code), 0, 0) != sym;
        if (shifted)
            keyEvent(shift, true);
        keyEvent(code, true);
        keyEvent(code, false);
        if (shifted)
            keyEvent(shift, false);
    }
    std::this_thread::sleep_for(50ms);
}

void Walk::putOnClipboard(const QByteArray &bytes, const QString &mime)
{
    // The old owner is ended first, including its thread and window, so two owners never compete
    // for the clipboard.
    m_clipboard.reset();
    if (!m_display.isEmpty())
        m_clipboard = std::make_unique<Clipboard>(m_display, bytes, mime.toLatin1());
}

// ---- the service's log -------------------------------------------------------------------------

QJsonArray Walk::serviceLog()
{
    // The port is what follows the last colon of the address. Before the service has told its
    // address this gives 0, and the log is empty.
    const quint16 port = quint16(m_serviceUrl.section(QLatin1Char(':'), -1).toUInt());
    if (!port)
        return {};
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return {};
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    QByteArray got;
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0) {
        const QByteArray request = "GET /_demo/log HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
        if (::write(fd, request.constData(), std::size_t(request.size())) == request.size()) {
            const auto end = Clock::now() + 5s;
            // The full size of the answer in bytes, or -1 while unknown. With a head of 120 bytes
            // and a body of 300 it is 120 + 4 + 300 = 424.
            qint64 wanted = -1;
            while (Clock::now() < end) {
                pollfd p{fd, POLLIN, 0};
                if (::poll(&p, 1, 200) <= 0)
                    continue;
                char buffer[65536];
                const ssize_t n = ::read(fd, buffer, sizeof buffer);
                if (n <= 0)
                    break;
                got.append(buffer, n);
                const qsizetype head = got.indexOf("\r\n\r\n");
                // Header names may come in any case, so the head is searched in lower case. The 15
                // is the length of "content-length:".
                if (head >= 0 && wanted < 0) {
                    const QByteArray lower = got.left(head).toLower();
                    const qsizetype at = lower.indexOf("content-length:");
                    if (at >= 0)
                        wanted = head + 4 + lower.mid(at + 15, lower.indexOf("\r\n", at) - at - 15).trimmed().toLongLong();
                }
                // Without a stated length the loop reads until the service closes the connection
                // or 5 s have passed.
                if (wanted >= 0 && got.size() >= wanted)
                    break;
            }
        }
    }
    ::close(fd);
    const qsizetype head = got.indexOf("\r\n\r\n");
    // An answer other than 200, or one without a complete head, gives an empty array, just as a
    // service that can't be reached does. waitForLog then simply asks again.
    if (!got.startsWith("HTTP/1.1 200") || head < 0)
        return {};
    return QJsonDocument::fromJson(got.mid(head + 4)).object().value(QLatin1String("entries")).toArray();
}

// Fetches the whole log on each look and returns the first entry that fits. Entries from before
// the call count too, so `test` has to be narrow enough to tell a new one from an old one. When
// time runs out a failure is recorded and the object is empty.
QJsonObject Walk::waitForLog(const std::function<bool(const QJsonObject &)> &test, const QString &what,
                             std::chrono::milliseconds limit)
{
    QJsonObject found;
    waitUntil(
        [&] {
            for (const QJsonValue &entry : serviceLog())
                if (test(entry.toObject())) {
                    found = entry.toObject();
                    return true;
                }
            return false;
        },
        what, limit);
    return found;
}

// ---- screenshots -------------------------------------------------------------------------------

QImage Walk::screenshot()
{
    if (!m_x)
        return {};
    XImage *image = XGetImage(m_x->display, m_x->root, 0, 0, unsigned(m_x->width), unsigned(m_x->height), AllPlanes, ZPixmap);
    if (!image)
        return {};
    // The constructor only wraps the XImage's memory, so copy() makes an image that outlives
    // XDestroyImage. The pixel format fits the 24-bit screen that startDisplay asks for.
    QImage copy = QImage(reinterpret_cast<const uchar *>(image->data), m_x->width, m_x->height, image->bytes_per_line,
                         QImage::Format_RGB32)
                      .copy();
    XDestroyImage(image);
    return copy;
}

QString Walk::saveScreenshot(const QString &name)
{
    // The counter keeps the files in the order they were taken and their names distinct, as in
    // 01-waited.png and 02-failure.png. An empty path tells the caller that nothing was saved.
    const QString path = QStringLiteral("%1/%2-%3.png").arg(m_folder).arg(++m_shots, 2, 10, QLatin1Char('0')).arg(name);
    return screenshot().save(path) ? path : QString();
}

} // namespace quillmar::walks
