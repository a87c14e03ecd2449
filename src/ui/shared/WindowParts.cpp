/*
 * Small helpers that apply accessible names, heading fonts and grid settings directly to widgets
 * the caller already owns.
 */
#include "shared/WindowParts.h"

#include <QAbstractButton>
#include <QHeaderView>
#include <QLabel>
#include <QTableView>

namespace nalo::ui {

void nameByCaption(QWidget *root)
{
    // Captions are copied once, so a button whose text changes later needs naming again.
    for (QAbstractButton *button : root->findChildren<QAbstractButton *>())
        button->setAccessibleName(button->text());
}

void nameByLabel(QWidget *field, QLabel *label)
{
    field->setAccessibleName(label->text());
    label->setBuddy(field);
}

void setHeading(QLabel *label)
{
    QFont heading = label->font();
    heading.setPointSize(20);
    heading.setBold(true);
    label->setFont(heading);
}

void showReadOnly(QTableView *grid, QAbstractItemModel *model)
{
    grid->setModel(model);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
}

void fitColumns(QTableView *grid)
{
    // Content widths must be set first, as the spare width is measured from them. With a viewport
    // of 600 and columns totalling 450, a name column of 200 grows to 350; without spare width or
    // a visible name column, the content widths stand.
    grid->resizeColumnsToContents();
    QHeaderView *header = grid->horizontalHeader();
    int used = 0;
    int name = -1;
    for (int column = 0; column < header->count(); ++column) {
        if (grid->isColumnHidden(column))
            continue;
        used += header->sectionSize(column);
        if (grid->model()->headerData(column, Qt::Horizontal).toString() == QStringLiteral("商品名稱"))
            name = column;
    }
    const int left = grid->viewport()->width() - used;
    if (name >= 0 && left > 0)
        header->resizeSection(name, header->sectionSize(name) + left);
}

} // namespace nalo::ui
