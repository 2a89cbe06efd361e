#pragma once
// A service tree for tests: the real API client (pointed at a FakeService), accounts and theme
// settings in a temporary folder, the real session controller and chat store, and recording
// doubles for the services and openers of later subsystems.

#include "calls/CallService.h"
#include "platform/LiveRoom.h"
#include "root/Openers.h"
#include "startup/Services.h"
#include "state/Accounts.h"
#include "state/AppUpdates.h"
#include "state/ContactsService.h"

#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace quillmar::test {

// "start 7", "stop" (honoured) or "stop ignored", in order. It binds and unbinds as the real
// service does, but reads no file and asks the service nothing.
class RecordingContacts : public ContactsService {
public:
    using ContactsService::ContactsService;
    void start(qint64 userId, const QObject *owner) override;
    void stop(const QObject *owner) override;
    QCoro::Task<> refresh() override;
    QStringList log;
    int refreshes = 0;
};

class RecordingCalls : public CallService {
public:
    using CallService::CallService;
    void start(qint64 userId, const QObject *owner) override;
    void stop(const QObject *owner) override;
    void cameToFront() override { ++broughtToFront; }
    QStringList log;
    int broughtToFront = 0;
};

class CountingUpdates : public AppUpdates {
public:
    using AppUpdates::AppUpdates;
    QCoro::Task<> check(bool force) override;
    int checks = 0;
};

// What the root asked to open, one line each ("chat 5", "username bob go", ...).
class RecordingOpeners : public Openers {
public:
    void openChat(ui::Navigator &navigator, qint64 chatId) override;
    QCoro::Task<> openInvite(ui::Navigator &navigator, QString code, bool fromInstall) override;
    void openUsername(ui::Navigator &navigator, QString username, std::optional<QString> start) override;
    void openMessageLink(ui::Navigator &navigator, MessageLink link) override;
    void approveDesktopSignIn(ui::Navigator &navigator, QString token) override;
    void openShareTo(ui::Navigator &navigator, IncomingShare share) override;
    // "import " and the export's title.
    void openImport(ui::Navigator &navigator, std::shared_ptr<ChatExportShare> chatExport) override;
    QStringList opened;
};

struct TestTree {
    // `folder` holds "accounts.json" and "theme.json"; the API base must already point at the
    // fake service.
    // `authOf` picks each account slot's sign-in (the platform's by default).
    // With `realContacts` the tree holds the real contacts service (`realContacts` below) in place
    // of the recording one. With `realMedia` its media cache downloads through the API client
    // (the fake service); without, it downloads nothing.
    explicit TestTree(const QString &folder, Accounts::AuthOf authOf = {}, bool realContacts = false,
                      bool realMedia = false);
    ~TestTree();

    std::unique_ptr<Services> services;
    RecordingContacts *contacts = nullptr;
    ContactsService *realContacts = nullptr;
    RecordingCalls *calls = nullptr;
    CountingUpdates *updates = nullptr;
    // The room of each live screen (none: the screen's join fails).
    LiveRoomMaker liveRooms;
    // What the tests hand to the app root beside the service tree.
    std::unique_ptr<RecordingOpeners> recordingOpeners = std::make_unique<RecordingOpeners>();
    RecordingOpeners *openers = recordingOpeners.get();
};

} // namespace quillmar::test
