#pragma once
// Lists whose columns must show their headings and values whole: the list
// asks for the width its columns take (up to what the screen offers), so
// that no column is cut at the list's right edge.

class QTableWidget;

namespace shell {

// Sets the list's minimum width to the sum of its column widths (none of
// them stretched), its vertical scroll bar and frame, at most the available
// width of its screen less `margin`.
// A column that stretches counts with `stretchedWidth` instead of its size.
void fitListWidth(QTableWidget* list, int margin = 80, int stretched = -1, int stretchedWidth = 0);

}  // namespace shell
