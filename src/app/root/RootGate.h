#pragma once
// The first page of the root navigator: one screen for the session's stage, keyed by the stage's
// name and the session user (ready) or the current account slot (every other stage). A new key
// makes a new screen that rises in; notifications that keep the key keep the screen and its
// state. In the ready stage the screen is the signed-in root around the signed-in screen, so a
// switch of account replaces the signed-in root: the new one is made before the old one goes.

#include "state/SessionController.h"

#include <QPointer>
#include <QString>
#include <QWidget>

namespace quillmar {

class ChatsRunning;
class Openers;
class Services;

class RootGate : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRiseMs = 240;

    RootGate(Services &services, Openers &openers, QWidget *parent = nullptr);

    // "ready-42", "signedOut-[DEFAULT]", ...
    const QString &key() const { return m_key; }
    // The screen shown now (inside its rise-in), and the signed-in root in the ready stage.
    QWidget *screen() const { return m_screen; }
    ChatsRunning *signedInRoot() const;

    static QString stageName(Stage stage);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();
    QWidget *screenFor(Stage stage);

    Services &m_services;
    Openers &m_openers;
    QString m_key;
    QPointer<QWidget> m_rise;
    QPointer<QWidget> m_screen;
};

} // namespace quillmar
