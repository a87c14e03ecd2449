#include "counter/SaleGrid.h"

#include "counter/SaleLines.h"
#include "shared/KeyBurstDropper.h"
#include "shared/NaloError.h"
#include "shared/Numbers.h"

#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QStyleOptionHeader>
#include <QStyledItemDelegate>
#include <QTableView>

using namespace nalo;

namespace {

const QString kListEditOff = QStringLiteral("表單修改");
const QString kListEditOn = QStringLiteral("取消表單修改");

Message gridWarning()
{
    return {QStringLiteral("        要修正資料請先點\"表單修改鍵\"      "), QStringLiteral("錯誤"), BoxIcon::Stop};
}

// The lines' column captions. Qt finds a header's height by measuring every caption in bold (a caption
// is drawn bold while its column is highlighted), which at start-up loads a bold glyph of each caption,
// most of them scrolled out of sight. The captions are one line of one face, whose height is that
// face's line height in either weight: the height is found from that alone. A caption's width still
// comes from Qt's own measure (a double click on a column's edge).
class LinesHeader : public QHeaderView {
public:
    explicit LinesHeader(QWidget *parent) : QHeaderView(Qt::Horizontal, parent)
    {
        // As QTableView sets up its own header.
        setSectionsClickable(true);
        setHighlightSections(true);
    }

    QSize sizeHint() const override
    {
        ensurePolished();
        QStyleOptionHeader option;
        initStyleOption(&option);
        option.text = QStringLiteral(" ");
        option.fontMetrics = fontMetrics();
        const QSize one = style()->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), this);
        return {length(), one.height()};
    }
};

// A key that would change a cell: a character, or one of the keys that open a cell's editor.
bool editsCell(const QKeyEvent *key)
{
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_F2:
    case Qt::Key_Backspace:
    case Qt::Key_Delete: return true;
    default: break;
    }
    const QString text = key->text();
    return !text.isEmpty() && text.at(0).isPrint();
}

// Writes a cell only in list-edit mode and only as its column stores it: a refused text keeps the old
// value and is told about once the editor has closed.
class CellDelegate : public QStyledItemDelegate {
public:
    CellDelegate(QObject *parent, std::function<void(const Message &)> refuse,
                 std::function<counter::InvoiceKind()> kind, std::function<bool()> listEditOn)
        : QStyledItemDelegate(parent), m_refuse(std::move(refuse)), m_kind(std::move(kind)),
          m_listEditOn(std::move(listEditOn))
    {
    }

    // A plain text editor for every column, whatever type the cell holds: the column's rule, not the
    // editor, decides what is stored. None outside list-edit mode.
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        if (!m_listEditOn())
            return nullptr;
        auto *line = new QLineEdit(parent);
        line->setFrame(false);
        return line;
    }

    // Tab and Shift+Tab leave the grid, an edit in progress included (it is written first): the grid's
    // cells are reached with the arrow keys.
    bool eventFilter(QObject *object, QEvent *event) override
    {
        auto *editor = qobject_cast<QWidget *>(object);
        if (editor && event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
                QWidget *grid = editor->parentWidget() ? editor->parentWidget()->parentWidget() : nullptr;
                emit commitData(editor);
                emit closeEditor(editor, NoHint);
                if (grid) {
                    QKeyEvent leave(QEvent::KeyPress, key, static_cast<QKeyEvent *>(event)->modifiers());
                    QCoreApplication::sendEvent(grid, &leave);
                }
                return true;
            }
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        const QVariant value = index.data(Qt::EditRole);
        const bool number = value.typeId() != QMetaType::QString && value.canConvert<double>() && !value.isNull();
        static_cast<QLineEdit *>(editor)->setText(number ? plainNumber(value.toDouble()) : value.toString());
    }

    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        auto *line = static_cast<QLineEdit *>(editor);
        const QString column = model->headerData(index.column(), Qt::Horizontal).toString();
        const counter::GridCell cell = counter::gridCellValue(column, line->text(), m_kind());
        if (cell.refusal) {
            m_refuse(*cell.refusal);
            return;
        }
        model->setData(index, cell.value, Qt::EditRole);
    }

private:
    std::function<void(const Message &)> m_refuse;
    std::function<counter::InvoiceKind()> m_kind;
    std::function<bool()> m_listEditOn;
};

} // namespace

SaleGrid::SaleGrid(QWidget *parent) : QWidget(parent)
{
    DataGrid1 = new QTableView(this);
    DataGrid1->setObjectName(QStringLiteral("DataGrid1"));
    DataGrid1->setHorizontalHeader(new LinesHeader(DataGrid1));
    DataGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DataGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DataGrid1->verticalHeader()->setDefaultSectionSize(24);
    DataGrid1->setAccessibleName(QStringLiteral("銷售明細"));
    // Tab leaves the grid; the arrow keys move between its cells.
    DataGrid1->setTabKeyNavigation(false);
    DataGrid1->installEventFilter(this);
    m_dropper = new KeyBurstDropper(this);

    Command3 = new QPushButton(kListEditOff, this);
    Command3->setObjectName(QStringLiteral("Command3"));
    Command3->setAutoDefault(true);
    Command3->setAccessibleName(kListEditOff);
    connect(Command3, &QPushButton::clicked, this, &SaleGrid::toggleListEdit);

    Timer2.setInterval(2000);
    connect(&Timer2, &QTimer::timeout, this, &SaleGrid::refresh);
}

void SaleGrid::attach(Connection &connection, RowidTableModel &lines, Dialogs &dialogs,
                      std::function<counter::InvoiceKind()> invoiceKind)
{
    m_connection = &connection;
    m_dialogs = &dialogs;
    m_lines = &lines;
    DataGrid1->setModel(m_lines);
    // The focus mark is on the frame while there is no current cell (the style): it comes and goes with it.
    connect(DataGrid1->selectionModel(), &QItemSelectionModel::currentChanged, DataGrid1,
            [this] { DataGrid1->update(); });
    DataGrid1->setItemDelegate(new CellDelegate(
        this, [this](const Message &m) { showLater(m); }, std::move(invoiceKind), [this] { return listEditOn(); }));
    // Queued: a correction's 小計 is rewritten after the grid's write has returned, never inside it.
    connect(m_lines, &RowidTableModel::rowWritten, this, &SaleGrid::onRowWritten, Qt::QueuedConnection);
    refresh();
    Timer2.start();
}

void SaleGrid::showLater(const Message &message)
{
    QTimer::singleShot(0, this, [this, message] { m_dialogs->message(message); });
}

void SaleGrid::resizeEvent(QResizeEvent *event)
{
    // The grid over the whole width, its button below it.
    const int button = 32;
    DataGrid1->setGeometry(0, 0, width(), height() - button - 4);
    Command3->setGeometry(0, height() - button, 140, button);
    QWidget::resizeEvent(event);
}

bool SaleGrid::eventFilter(QObject *watched, QEvent *event)
{
    // Outside list-edit mode a key that would change a line (the cashier typing, or a barcode scanned
    // into the grid) changes nothing: it brings the warning once, and the rest of a scan is dropped.
    if (watched == DataGrid1 && event->type() == QEvent::KeyPress && !listEditOn()
        && editsCell(static_cast<QKeyEvent *>(event))) {
        if (!m_dropper->isDropping()) {
            m_dropper->start();
            m_dialogs->message(gridWarning());
        }
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void SaleGrid::onRowWritten()
{
    if (!listEditOn())
        return;
    // A corrected quantity or price: the line's 小計 follows, so the printout adds up what is stored.
    try {
        counter::recomputeSubtotals(*m_connection);
        refresh();
    } catch (const NaloError &) {
        // Checkout writes the copy it prints from the same lines; the next correction tries again.
    }
}

bool SaleGrid::listEditOn() const
{
    return Command3->text() != kListEditOff;
}

void SaleGrid::toggleListEdit()
{
    const bool on = !listEditOn();
    if (on)
        Timer2.stop();
    else
        Timer2.start();
    Command3->setText(on ? kListEditOn : kListEditOff);
    Command3->setAccessibleName(Command3->text());
    emit listEditChanged(on);
}

void SaleGrid::restartTimer()
{
    if (!Timer2.isActive())
        Timer2.start();
}

void SaleGrid::refresh()
{
    // A re-read would throw away what the cashier is typing into a cell, or pull the rows out from
    // under the write of a cell.
    const QWidget *focus = QApplication::focusWidget();
    if ((focus && focus != DataGrid1 && DataGrid1->isAncestorOf(focus)) || m_lines->isWriting())
        return;
    const QModelIndex current = DataGrid1->currentIndex();
    const qint64 rowid = current.isValid() ? m_lines->rowidAt(current.row()) : -1;
    const int column = current.isValid() ? current.column() : 0;
    if (!m_lines->refresh())
        return;
    // A re-read resets the header, and with it the hidden rowid key and the column widths (wide enough
    // for a whole 13-digit part number and a product name).
    DataGrid1->setColumnHidden(m_lines->rowidColumn(), true);
    DataGrid1->setColumnWidth(0, 130);
    DataGrid1->setColumnWidth(1, 170);
    for (int c = 2; c < m_lines->rowidColumn(); ++c)
        DataGrid1->setColumnWidth(c, 72);
    // Like the bound source it shows, a sale with lines always has a current line, the one that
    // "移除 一筆" deletes: the line that was current, else the first.
    const int row = rowid >= 0 ? m_lines->rowOf(rowid) : -1;
    if (row >= 0)
        DataGrid1->setCurrentIndex(m_lines->index(row, column));
    else if (m_lines->rowCount() > 0)
        DataGrid1->setCurrentIndex(m_lines->index(0, column));
}

void SaleGrid::showNewLine(qint64 rowid)
{
    refresh();
    const int row = m_lines->rowOf(rowid);
    if (row >= 0)
        DataGrid1->setCurrentIndex(m_lines->index(row, std::max(DataGrid1->currentIndex().column(), 0)));
}

void SaleGrid::removeCurrentLine()
{
    const QModelIndex current = DataGrid1->currentIndex();
    if (!current.isValid())
        throw NaloError(err::NoCurrentRow, QStringLiteral("沒有選取的明細"));
    const int row = current.row();
    counter::removeLine(*m_connection, m_lines->rowidAt(row));
    m_lines->refresh();
    if (m_lines->rowCount() > 0)
        DataGrid1->setCurrentIndex(m_lines->index(std::min(row, m_lines->rowCount() - 1), current.column()));
    restartTimer();
}
