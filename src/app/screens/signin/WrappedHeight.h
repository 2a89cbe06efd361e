#pragma once
// A wrapping kit text in a column that lays its rows out by their one-line height (a sheet, the
// form kit's page): the text asks for the height of its lines at the width it got.

namespace quillmar::ui {
class Text;
}

namespace quillmar::signin {

void keepWrappedHeight(ui::Text *text);

} // namespace quillmar::signin
