#pragma once
// A list row (a leading icon, a plain-text title and subtitle in the theme's list-row styles,
// trailing text or a trailing widget) and the divider (on surface at 0.1 dark / 0.08 light, 1 px).
// A painting helper serves virtualised lists that draw rows instead of creating them.

#include "ui/Control.h"

#include "theme/Theme.h"

namespace quillmar::ui {

struct ListRowContent {
    QString icon; // the icon font's name, or empty
    QString title;
    QString subtitle;
    QString trailing;
    int subtitleLines = 1; // the subtitle's lines ("\n" breaks one) at most
};

// Paints a row's content into `rect` (no background); the list view's delegates use it too.
void paintListRow(QPainter &painter, const QRectF &rect, const ListRowContent &row, const theme::Theme &look,
                  const theme::ColorScheme &scheme);
int listRowHeight(const ListRowContent &row);

class ListRow : public Control {
    Q_OBJECT
public:
    explicit ListRow(ListRowContent content, QWidget *parent = nullptr);
    const ListRowContent &content() const { return m_content; }
    void setContent(ListRowContent content);
    void setTrailingWidget(QWidget *widget);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    ListRowContent m_content;
    QWidget *m_trailing = nullptr;
};

class Divider : public QWidget {
    Q_OBJECT
public:
    explicit Divider(QWidget *parent = nullptr);
    QSize sizeHint() const override { return {100, 1}; }

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace quillmar::ui
