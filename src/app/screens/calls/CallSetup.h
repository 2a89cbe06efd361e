#pragma once
// The four permissions an Android phone needs before a call can ring on its screen, and the
// checklist sheet that opens the system settings page of each one missing. Everywhere else (this
// desktop build included) there is nothing to set up: `read` gives nothing, so `offer` shows
// nothing and the settings row stays hidden.

#include "platform/AppLifecycle.h"

#include <QString>
#include <QWidget>
#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace quillmar {

struct CallSetup {
    bool notifications = false;
    bool fullScreen = false;
    bool popUp = false;
    bool battery = false;

    bool operator==(const CallSetup &) const = default;
    // The flag of a checklist item ("notifications", "fullScreen", "popUp", "battery").
    bool granted(const QString &key) const;
    // A required item is missing (the battery item is only recommended).
    bool missingRequired() const;

    // True only on an Android phone.
    static bool onAndroid();
    // The phone's reading; nothing unless onAndroid.
    static QCoro::Task<std::optional<CallSetup>> read();
    using Reader = std::function<QCoro::Task<std::optional<CallSetup>>()>;
    // Tests read through `reader`; an empty one puts the platform's back.
    static void setReader(Reader reader);
    // After the home opened: with a reading that misses a required item, the checklist.
    static QCoro::Task<> offer(QWidget *home, AppLifecycle &lifecycle);
    // Asks the phone to open the settings page of `what` (an item key, or "app"); never fails.
    static QCoro::Task<> open(QString what);
};

// The checklist as a bottom sheet over the context's navigator; completes when it closes. It
// reads the set-up again whenever the app comes back to the front.
QCoro::Task<> showCallSetupSheet(QWidget *context, CallSetup setup, AppLifecycle &lifecycle);

} // namespace quillmar
