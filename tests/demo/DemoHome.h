#pragma once
// QUILLMAR_HOME pointed at a fresh folder for the length of a test, and set back at its end (an
// early return of a failed assertion included), before the folder goes.

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace quillmar::test {

class TemporaryHome {
public:
    TemporaryHome() : m_previous(qgetenv("QUILLMAR_HOME")) { qputenv("QUILLMAR_HOME", m_folder.path().toUtf8()); }
    ~TemporaryHome() { qputenv("QUILLMAR_HOME", m_previous); }
    TemporaryHome(const TemporaryHome &) = delete;
    TemporaryHome &operator=(const TemporaryHome &) = delete;

    QString path() const { return m_folder.path(); }
    QString filePath(const QString &name) const { return m_folder.filePath(name); }

private:
    QTemporaryDir m_folder;
    QByteArray m_previous;
};

} // namespace quillmar::test
