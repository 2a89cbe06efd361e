#pragma once
// The phone's opening: the app's own copy of the platform's launch screen, the brand mark alive
// on it while the services start (the egg of the mark wobbles for a user who is not signed in),
// and the hand-over to the first real screen: a cut, a fade under reduced motion, or the mark
// landing on the welcome screen's logo tile, whose texts then rise into view.
//
// On the desktop none of it runs: `Opening::showing()` stays false, and `OpeningRise` and
// `OpeningTarget` show their content at once.
//
// `OpeningTimeline` is the cover's clock and everything it decides (when it is ready, when and
// how it ends, where the logo stands and how the egg turns), without a widget, so it can be
// stepped by hand; `OpeningLayer` draws it; `OpeningShow` stacks it over the real root view.

#include <QColor>
#include <QElapsedTimer>
#include <QImage>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QVariantMap>
#include <QWidget>
#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class QPainter;
class QTimer;
class QVariantAnimation;

namespace quillmar::widgets {

// The whole mark, the mark without its egg and the egg alone, in one 478 × 480 frame, white for
// the brand blue of the cover (the sign-in page keeps its own blue mark).
struct OpeningPictures {
    QImage mark, noEgg, egg;
    // Decodes the three from the app's assets; none when the whole mark cannot be read (a missing
    // split image is left null).
    static std::optional<OpeningPictures> load();
};

enum class OpeningEnding { intoIcon, fade, cut };
QString endingName(OpeningEnding ending);
double endingSeconds(OpeningEnding ending);

// Process-wide state shared by the opening and the screens.
class Opening : public QObject {
    Q_OBJECT
public:
    static Opening &instance();
    static constexpr OpeningEnding chatsEnding = OpeningEnding::cut;

    bool showing() const { return m_showing; }
    void setShowing(bool showing);
    // The logo tile on screen that the mark may land on.
    QWidget *target() const { return m_target; }
    void setTarget(QWidget *target);
    bool landing() const { return m_landing; }
    void setLanding();
    bool ready() const { return m_ready; }
    std::optional<QColor> readyColour() const { return m_readyColour; }
    // The first real screen was drawn, with this background: kept from the first call.
    static void markReady(QColor background);
    // Back to a fresh process (tests).
    void reset();

Q_SIGNALS:
    void showingChanged(bool showing);
    void targetChanged();
    void landingChanged();
    void readyChanged();

private:
    bool m_showing = false;
    QPointer<QWidget> m_target;
    bool m_landing = false;
    bool m_ready = false;
    std::optional<QColor> m_readyColour;
};

// What the cover's clock reads of the world; the start-up fills it in.
struct OpeningInputs {
    std::function<bool()> reducedMotion = [] { return false; };
    std::function<std::optional<bool>()> startsSignedIn = [] { return std::optional<bool>(); };
    std::function<void(QJsonObject)> note; // the debug event, when the log exists
};

// One drawn frame of the cover.
struct OpeningFrame {
    QRectF background;
    double radius = 0;       // of the background's corners
    double coverOpacity = 1;
    QRectF logo;
    double logoOpacity = 1;
    double eggAngle = 0;     // radians
    double eggHop = 0;       // a fraction of the logo's height
};

class OpeningTimeline {
public:
    static constexpr double kCycle = 1.1, kWobble = 0.55;

    OpeningTimeline(QSizeF size, OpeningInputs inputs);

    // The launch screen's description from the platform ("splash"), read before the clock starts.
    void takeSplash(const std::optional<QVariantMap> &splash, double devicePixelRatio);
    void start() { m_started = true; }
    bool started() const { return m_started; }
    void setSize(QSizeF size) { m_size = size; }

    // One clock tick at `t` seconds; `appPresent`: the real root view has arrived; `tile`: the
    // logo tile's box in the cover, when one is on screen. True when the cover is done now.
    bool tick(double t, bool appPresent, std::optional<QRectF> tile);
    OpeningFrame frame() const;

    QRectF startRect() const;
    bool done() const { return m_done; }
    std::optional<double> beatStart() const { return m_beatStart; }
    std::optional<double> readyTime() const { return m_readyTime; }
    std::optional<double> endTime() const { return m_endTime; }
    std::optional<OpeningEnding> ending() const { return m_ending; }
    // The debug event's fields.
    QJsonObject note(double devicePixelRatio, qint64 totalMs) const;

    // The keyframe value of six values at 0, 0.125, 0.25, 0.375, 0.475 and 0.55 s at `q`.
    static double keys(const double (&values)[6], double q);

private:
    void planEnd(bool hasTile);
    void beginEnd(std::optional<QRectF> tile);

    QSizeF m_size;
    OpeningInputs m_inputs;
    double m_t = 0;
    bool m_started = false;
    std::optional<QRectF> m_iconRect;
    std::optional<QVariantMap> m_splash;
    bool m_noIcon = false;
    std::optional<double> m_appTime, m_readyTime, m_endTime, m_beatStart;
    std::optional<OpeningEnding> m_ending;
    std::optional<QRectF> m_tileRect;
    bool m_done = false;
};

void paintOpening(QPainter &painter, const std::optional<OpeningPictures> &pictures, const OpeningFrame &frame);

// The drawn cover: takes all input, hidden from assistive technology.
class OpeningLayer : public QWidget {
    Q_OBJECT
public:
    OpeningLayer(std::optional<OpeningPictures> pictures, OpeningInputs inputs, QWidget *parent = nullptr);
    OpeningTimeline &timeline() { return m_timeline; }
    void setAppPresent(bool present) { m_appPresent = present; }
    // Steps the clock to `t` (the layer's own timer calls it; tests may instead).
    void tickTo(double t);
    // Stops the layer's own timer so a test steps it.
    void stopClock();

Q_SIGNALS:
    void finished();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QCoro::Task<> takeOver();
    std::optional<QRectF> tileNow() const;

    std::optional<OpeningPictures> m_pictures;
    OpeningTimeline m_timeline;
    OpeningInputs m_inputs;
    QTimer *m_clock;
    qint64 m_startedMs = -1;
    QElapsedTimer m_stopwatch;
    bool m_appPresent = false;
};

// The phone's root view until the opening is over: the real root view once it arrives, with the
// cover on top of it until the cover is done.
class OpeningShow : public QWidget {
    Q_OBJECT
public:
    OpeningShow(std::optional<OpeningPictures> pictures, OpeningInputs inputs, QWidget *parent = nullptr);
    // The real root view (taken over).
    void setApp(QWidget *app);
    OpeningLayer *layer() const { return m_layer; }
    bool done() const { return !m_layer; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void finish();

    QWidget *m_app = nullptr;
    OpeningLayer *m_layer;
};

// Content that rises into view after the landing: 500 ms, drawn at opacity w and moved down by
// (1 - w) × 16 with w the standard curve of the rise.
class OpeningRise : public QWidget {
    Q_OBJECT
public:
    OpeningRise(QWidget *content, int delayMs, QWidget *parent = nullptr);
    // 0 until the rise starts, 1 once risen.
    double value() const { return m_value; }
    QWidget *content() const { return m_content; }
    int delayMs() const { return m_delayMs; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return m_content->hasHeightForWidth(); }
    int heightForWidth(int width) const override { return m_content->heightForWidth(width); }

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

private:
    void rise();
    void startDelay();
    void showNow();
    void apply();

    QWidget *m_content;
    int m_delayMs;
    QTimer *m_timer = nullptr;
    QVariantAnimation *m_rise = nullptr;
    double m_value = 0;
};

// A screen's logo tile that the mark may land on: hidden while the opening shows, so the real tile
// appears where the landing ended.
class OpeningTarget : public QWidget {
    Q_OBJECT
public:
    explicit OpeningTarget(QWidget *tile, QWidget *parent = nullptr);
    ~OpeningTarget() override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void follow();
    QWidget *m_tile;
};

} // namespace quillmar::widgets
