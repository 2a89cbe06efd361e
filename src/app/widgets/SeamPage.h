#pragma once
// An opaque page that names the screen that will stand in its place, painted on the surface
// colour so that it can sit in a navigator, a pane or a compact page. Pushed over another page, it
// shows a back arrow at its top left.

#include "widgets/PlaceholderPage.h"

namespace quillmar {

class SeamPage : public PlaceholderPage {
    Q_OBJECT
public:
    SeamPage(QString title, QString detail, QWidget *parent = nullptr);
    QWidget &backButton() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QWidget *m_back;
};

} // namespace quillmar
