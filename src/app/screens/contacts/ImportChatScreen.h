#pragma once
// Bringing in a WhatsApp chat: the review of what the export holds (its name, counts, dates and
// the media left out), who of its authors the user is and where the chat goes (the one-to-one
// chat with that person, someone else's, or a new group just for it); then the importer's
// progress, its failure with "Try again", and the chat once it is in. Back during a run asks
// first. The screen owns the share (and with it an unpacked archive's folder).

#include "models/Chat.h"
#include "state/ChatExportShare.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

namespace quillmar {

class ChatImporter;
class Services;

namespace ui {
class AppBar;
class Button;
} // namespace ui

class ImportChatScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kAuthorsShown = 40;

    ImportChatScreen(Services &services, std::shared_ptr<ChatExportShare> share, QWidget *parent = nullptr);
    ~ImportChatScreen() override;

    // 1234567 gives "1,234,567".
    static QString number(qint64 n);

    const std::optional<QString> &me() const { return m_me; }
    std::optional<qint64> chatId() const { return m_chatId; }
    const std::optional<QString> &problem() const { return m_problem; }
    bool checking() const { return m_checking; }
    ChatImporter *importer() const { return m_importer; }
    std::optional<qint64> target() const { return m_target; }

    // What the user does; each as its row or button does it.
    void pickMe(const QString &author);
    void pick(qint64 chatId);
    void start();
    void openResult();
    // The back action: leaves, or while a run is under way asks first.
    void back();
    // Picks a destination in the person sheet.
    void choosePerson();

    // For tests: every text now shown, and the buttons and rows by their texts.
    QStringList shownTexts() const;
    QWidget *findByText(const QString &text) const;
    ui::Button *startButton() const { return m_startButton; }

Q_SIGNALS:
    void rebuilt();

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QString name() const;
    QList<ChatPtr> people() const;
    void suggest();
    void rebuild();
    QWidget *reviewView();
    QWidget *progressView();
    void leave();
    static QCoro::Task<> check(QPointer<ImportChatScreen> self, qint64 chatId);
    static QCoro::Task<> runImport(QPointer<ImportChatScreen> self);
    static QCoro::Task<> askToStop(QPointer<ImportChatScreen> self);
    static QCoro::Task<> personSheet(QPointer<ImportChatScreen> self);

    Services &m_services;
    std::shared_ptr<ChatExportShare> m_share;
    std::optional<QString> m_me;
    std::optional<qint64> m_chatId;
    std::optional<QString> m_problem;
    bool m_checking = false;
    ChatImporter *m_importer = nullptr;
    std::optional<qint64> m_target;
    bool m_starting = false; // the first start is making the group
    bool m_guarded = false;
    ui::AppBar *m_bar;
    QWidget *m_body = nullptr;
    ui::Button *m_startButton = nullptr;
};

} // namespace quillmar
