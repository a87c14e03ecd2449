#pragma once

class QAbstractItemModel;
class QLabel;
class QTableView;
class QWidget;

// Pieces every window of the program sets up the same way.
namespace nalo::ui {

// Every button and choice under root is announced by its caption.
void nameByCaption(QWidget *root);

// A field announced by the label beside it, which also becomes the label's buddy.
void nameByLabel(QWidget *field, QLabel *label);

// The large bold heading at the top of a window.
void setHeading(QLabel *label);

// A grid that shows model's rows one selected line at a time and edits nothing.
void showReadOnly(QTableView *grid, QAbstractItemModel *model);

// Every column as wide as its content (a whole part number, a whole name), the product name column
// taking the width that is left; after the rows have changed.
void fitColumns(QTableView *grid);

} // namespace nalo::ui
