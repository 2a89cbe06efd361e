#pragma once
// Where shares come from on the desktop, which has no share sheet: the files "Open with" put on
// this copy's command line, and those a second copy was given and handed over. Each batch goes to
// the callback start-up gives (which makes it one share for the signed-in root to take).

#include <QObject>
#include <QStringList>

#include <functional>

namespace quillmar {

class LinkHandOff;

class DesktopShareSource : public QObject {
    Q_OBJECT
public:
    // One batch of files (paths already checked, never empty).
    using Publish = std::function<void(const QStringList &paths)>;

    // Publishes the command line's files at once and every later batch as it arrives.
    DesktopShareSource(LinkHandOff &links, Publish publish, QObject *parent = nullptr);

private:
    void publish(const QStringList &paths) const;

    Publish m_publish;
};

} // namespace quillmar
