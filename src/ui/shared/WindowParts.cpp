#include "WindowParts.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTableView>

namespace nalo::ui {

void nameByCaption(QWidget *root)
{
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

} // namespace nalo::ui
