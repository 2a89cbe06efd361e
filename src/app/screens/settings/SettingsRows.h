#pragma once
// The settings rows whose value lives elsewhere and may change while the page is open: the theme
// (three segments, following the appearance), the quick reaction (the chosen emoji), the quick
// video camera (read when the row appears and after each question), the incoming-calls set-up
// (empty where the set-up check yields nothing, as on the desktop; read again on every return to
// the foreground) and app updates (following the update check).

#include <QString>
#include <QWidget>

#include <optional>

namespace quillmar {

class AppLifecycle;
class AppUpdates;
class Appearance;

namespace ui {
class SegmentedChoice;
}
namespace widgets {
class SettingsRow;
}

namespace settings {

// Empty without the appearance.
QWidget *themeRow(Appearance *appearance);
widgets::SettingsRow *quickReactionRow(QWidget *page);
widgets::SettingsRow *quickVideoCameraRow(QWidget *page);

// The phone's call set-up as the row shows it; none on the desktop.
struct CallSetupState {
    QString summary;
};
std::optional<CallSetupState> readCallSetup();

// Zero-sized while the set-up check yields nothing.
class IncomingCallsRow : public QWidget {
    Q_OBJECT
public:
    explicit IncomingCallsRow(AppLifecycle &lifecycle, QWidget *parent = nullptr);
    bool shown() const { return m_state.has_value(); }
    int reads() const { return m_reads; }

private:
    void read();
    std::optional<CallSetupState> m_state;
    widgets::SettingsRow *m_row = nullptr;
    int m_reads = 0;
};

// "Update Quillmar" or "Check for updates", with the state as its subtitle.
class UpdateRow : public QWidget {
    Q_OBJECT
public:
    explicit UpdateRow(AppUpdates &updates, QWidget *parent = nullptr);
    widgets::SettingsRow *row() const { return m_row; }
    // The subtitle for the updates' state.
    static QString subtitleOf(const AppUpdates &updates);

private:
    void rebuild();
    AppUpdates &m_updates;
    widgets::SettingsRow *m_row = nullptr;
};

} // namespace settings
} // namespace quillmar
