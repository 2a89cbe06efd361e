#pragma once
// The call steps on disk: every step of a call is appended to "call-trail.txt" in the
// application-support folder and synced before the step runs, so a crash in the middle of a
// call (its start, the release of its media) leaves the last steps readable. A call whose
// release is survived by twelve seconds clears the file; a file still there at the next start
// is sent to the service's debug log once, as "call_crash_trail", and deleted. On phones the
// trail does nothing.

#include "calls/CallParts.h"

#include <QString>

#include <optional>

namespace quillmar {

class FileCallTrail : public CallTrail {
public:
    // `folder`: where the file goes (the application-support folder when empty).
    explicit FileCallTrail(QString folder = {});

    // On the desktop: the file is set from now on, and a leftover is sent and deleted.
    void init(ApiClient &api) override;
    // One line, "HH:mm:ss.zzz <step>", appended and synced before it returns.
    void mark(const QString &step) override;
    void clear() override;

    // The steps a leftover sends: its last 40 lines joined with " | " (none for an empty file).
    static std::optional<QString> leftoverSteps(const QStringList &lines);
    const std::optional<QString> &file() const { return m_file; }

private:
    QString m_folder;
    std::optional<QString> m_file;
    bool m_leftoverDone = false;
};

} // namespace quillmar
