#pragma once
// A group's or channel's statistics of the last 30 days (`InsightsScreen`) and its activity log
// (`ActivityScreen`): compact pages that load once from the service and show what came, or why
// nothing did.

#include "models/Chat.h"

#include <QStringList>
#include <QWidget>

namespace quillmar {

class ApiClient;

class InsightsScreen : public QWidget {
    Q_OBJECT
public:
    InsightsScreen(ApiClient &api, ChatPtr chat, QWidget *parent = nullptr);
    // The shown lines (for tests): each figure as "name: value", or the failure alone.
    QStringList shownLines() const { return m_lines; }
    bool loaded() const { return m_loaded; }

signals:
    void loadedChanged();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    friend class ActivityScreen;
    void setLines(QStringList lines);

    QString m_title;
    QStringList m_lines;
    bool m_loaded = false;
};

class ActivityScreen : public InsightsScreen {
    Q_OBJECT
public:
    ActivityScreen(ApiClient &api, ChatPtr chat, QWidget *parent = nullptr);
};

// "Something went wrong (" + code + ")", the service's words, or the connection's.
QString loadFailureText(int status, const QString &code, const std::optional<QString> &detail);

} // namespace quillmar
