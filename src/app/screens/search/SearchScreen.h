#pragma once
// The global search. Until it is built this page names itself and the query it was given.

#include "widgets/SeamPage.h"

namespace quillmar {

class SearchScreen : public SeamPage {
    Q_OBJECT
public:
    // An empty query: nothing searched yet. `tab` is the tab to start on (0: the first).
    SearchScreen(QString query = {}, int tab = 0, QWidget *parent = nullptr);

    const QString &query() const { return m_query; }
    int tab() const { return m_tab; }

private:
    QString m_query;
    int m_tab;
};

} // namespace quillmar
