#include "screens/search/SearchScreen.h"

namespace quillmar {

SearchScreen::SearchScreen(QString query, int tab, QWidget *parent)
    : SeamPage(QStringLiteral("Search"), query, parent), m_query(query), m_tab(tab)
{
}

} // namespace quillmar
