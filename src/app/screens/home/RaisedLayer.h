#pragma once
// A popup's content that raises one card over a soft shadow in the room around it (the tab
// menu's shadow: 16 px of blur at 22 %); a click in that room closes the popup as its barrier does.

#include "ui/Navigator.h"
#include "ui/Paint.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWidget>

namespace quillmar::home {

class RaisedLayer : public QWidget {
public:
    static constexpr int kShadow = 16; // room around the card for its shadow

    explicit RaisedLayer(double radius) : m_radius(radius) { setAttribute(Qt::WA_TranslucentBackground); }

    // The popup grows from the card's bottom-right corner, the one beside its anchor.
    static void growFromCardCorner(ui::PopupOptions &options)
    {
        options.scaleAbout = [](QWidget *content) {
            const QWidget *card = static_cast<RaisedLayer *>(content)->m_card;
            return card ? QPointF(card->geometry().right() + 1, card->geometry().bottom() + 1)
                        : QRectF(content->rect()).center();
        };
    }

protected:
    void setRaisedCard(QWidget *card) { m_card = card; }

    void paintEvent(QPaintEvent *) override
    {
        if (!m_card)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        ui::paintSoftShadow(painter, QRectF(m_card->geometry()), m_radius, kShadow, 0.22);
    }

    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() != Qt::LeftButton)
            return;
        if (ui::Navigator *navigator = ui::Navigator::of(this))
            if (ui::Route *route = navigator->routeOf(this))
                route->pop();
    }

private:
    QWidget *m_card = nullptr;
    double m_radius;
};

} // namespace quillmar::home
