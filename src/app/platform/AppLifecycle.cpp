#include "platform/AppLifecycle.h"

#include <QGuiApplication>

namespace quillmar {

QtAppLifecycle::QtAppLifecycle(QObject *parent) : AppLifecycle(parent)
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return;
    QObject::connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        switch (state) {
        case Qt::ApplicationActive:
            Q_EMIT stateChanged(AppLifecycleState::resumed);
            break;
        case Qt::ApplicationInactive:
            Q_EMIT stateChanged(AppLifecycleState::inactive);
            break;
        case Qt::ApplicationHidden:
            Q_EMIT stateChanged(AppLifecycleState::hidden);
            break;
        case Qt::ApplicationSuspended:
            Q_EMIT stateChanged(AppLifecycleState::paused);
            break;
        }
    });
}

} // namespace quillmar
