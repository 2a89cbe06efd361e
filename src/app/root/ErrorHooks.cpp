/*
 * Reports exceptions that reach the event loop or would end the process. An error from an event
 * handler is reported with its event and receiver and the loop goes on; an uncaught one is
 * reported before the process ends.
 */
#include "root/ErrorHooks.h"

#include "util/ErrorReport.h"
#include "util/Log.h"

#include <QEvent>
#include <QMetaEnum>
#include <QStringList>

#include <cstdlib>

namespace quillmar {

QuillmarApplication::QuillmarApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool QuillmarApplication::notify(QObject *receiver, QEvent *event)
{
    if (!m_hooked)
        return QApplication::notify(receiver, event);
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        reportFrameworkError(std::current_exception(), receiver, event);
        // The event counts as not handled, since its handler never finished.
        return false;
    }
}

void reportFrameworkError(std::exception_ptr error, const QObject *receiver, const QEvent *event)
{
    std::optional<QString> where;
    if (event) {
        const QMetaEnum types = QMetaEnum::fromType<QEvent::Type>();
        // valueToKey() gives null for a type without a name, so a custom event 1001 is reported as
        // "while handling 1001".
        const char *name = types.valueToKey(event->type());
        where = QStringLiteral("while handling ") + (name ? QString::fromLatin1(name) : QString::number(event->type()));
    }
    reportException(std::move(error), where);
    QStringList details;
    // Walks from the receiver up through its parents, four entries at most.
    for (const QObject *object = receiver; object && details.size() < 4; object = object->parent()) {
        QString entry = QString::fromLatin1(object->metaObject()->className());
        if (!object->objectName().isEmpty())
            entry += QStringLiteral(" \"") + object->objectName() + QLatin1Char('"');
        details.append(entry);
    }
    if (!details.isEmpty())
        logWhere(details.join(QLatin1String(" | ")));
}

void installPlatformHook()
{
    // A static is initialised once, so a second install cannot make the handler its own
    // predecessor.
    static std::terminate_handler previous = std::set_terminate([] {
        if (std::exception_ptr error = std::current_exception())
            reportException(error, QStringLiteral("async"));
        if (previous)
            previous();
        // A terminate handler must not return.
        std::abort();
    });
}

} // namespace quillmar
