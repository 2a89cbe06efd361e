#pragma once
// Dialogs over a navigator's page: the alert (a title, a plain-text message and action buttons) and
// the custom dialog around any content. Both sit on the dialog card (rounded 28, surface container
// high), dim the page behind a barrier that closes them, and close with Escape.

#include "ui/Navigator.h"
#include "ui/RouteResult.h"

#include <QString>
#include <QVariant>
#include <QWidget>

#include <vector>

namespace quillmar::ui {

struct DialogAction {
    QString label;
    QVariant value;           // what the dialog hands back when this action is chosen
    bool destructive = false; // drawn in the error colour
    bool primary = false;     // a filled button instead of a text button
};

struct AlertSpec {
    QString title;
    QString message;
    std::vector<DialogAction> actions;
    bool dismissible = true; // the barrier and Escape close it (with no result)
    QString barrierLabel = QStringLiteral("Dismiss");
};

// The card a dialog's content sits on.
class DialogCard : public QWidget {
    Q_OBJECT
public:
    explicit DialogCard(QWidget *content, QWidget *parent = nullptr);
    QWidget *content() const { return m_content; }
    QSize sizeHint() const override;
    int heightForWidth(int width) const override;
    bool hasHeightForWidth() const override { return true; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *m_content;
};

// The alert's content: title, message and the row of actions. Choosing an action pops its route
// with the action's value.
class AlertContent : public QWidget {
    Q_OBJECT
public:
    explicit AlertContent(AlertSpec alert, QWidget *parent = nullptr);
    const AlertSpec &alert() const { return m_alert; }
    QSize sizeHint() const override;
    int heightForWidth(int width) const override;
    bool hasHeightForWidth() const override { return true; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void layOutButtons();
    int textHeight(int width) const;

    AlertSpec m_alert;
    std::vector<QWidget *> m_buttons;
};

RouteResult showAlert(Navigator &navigator, AlertSpec alert);
// `content` goes on a dialog card; it pops its route (Route::pop via Navigator::routeOf) to close.
RouteResult showDialog(Navigator &navigator, QWidget *content, bool dismissible = true,
                       QString barrierLabel = QStringLiteral("Dismiss"));

} // namespace quillmar::ui
