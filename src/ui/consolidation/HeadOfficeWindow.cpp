/*
 * Runs the head office's merge window, from loading the stores' files to converting a day or a
 * period. open() does the loading or the summary rebuild in a background job, shows the reports
 * and only then builds the window, so the grid's first query sees the finished data. convert()
 * reads the form, hands a request to a background job and reports the result, or passes to
 * convertPeriod() for the sales history. Jobs open their own connections; m_connection serves the
 * grid alone. A NaloError from either path ends in the general error report.
 */
#include "consolidation/HeadOfficeWindow.h"

#include "ui_HeadOfficeWindow.h"

#include "consolidation/ConsolidationJobs.h"
#include "consolidation/EinvoiceDeadlines.h"
#include "consolidation/InvoiceConversion.h"
#include "consolidation/StoreFileLoad.h"
#include "data/StoreCheck.h"
#include "einvoice/HeadOfficeDay.h"
#include "einvoice/TurnkeyHandOver.h"
#include "history/HistoryConversion.h"
#include "history/HistoryLoad.h"
#include "platform/DeviceMap.h"
#include "setup/HeadOfficeMerge.h"
#include "shared/NaloError.h"
#include "shared/SharedRecords.h"
#include "shared/Today.h"
#include "shared/WindowParts.h"

#include <QDir>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlQueryModel>

using namespace nalo;
using namespace nalo::consolidation;

// The connection is opened before the form is set up, and the first query runs here too, so either
// can throw out of the constructor; open() catches that.
HeadOfficeWindow::HeadOfficeWindow(Dialogs &dialogs, QWidget *parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::HeadOfficeWindow>()), m_dialogs(dialogs),
      m_connection(std::make_unique<Connection>(kMergeFile))
{
    m_ui->setupUi(this);
    Ui::HeadOfficeWindow &ui = *m_ui;
    // The array positions must match the CheckBox and CommandButton enums, which index them
    // everywhere else.
    Check1 = {ui.Check1_0, ui.Check1_1};
    Command1 = {ui.Command1_0, ui.Command1_1};
    Text1 = ui.Text1;
    DateField = ui.DateField;
    DataGrid1 = ui.DataGrid1;
    Picture1 = ui.Picture1;

    QFont heading = ui.Label1->font();
    heading.setBold(true);
    heading.setPointSizeF(heading.pointSizeF() * 1.6);
    ui.Label1->setFont(heading);
    DateField->setDate(today::date());

    ui::nameByCaption(this);
    Text1->setAccessibleName(QStringLiteral("轉換檔名"));
    ui::nameByLabel(DateField, ui.Label2);
    DataGrid1->setAccessibleName(QStringLiteral("門市合併銷售資料"));
    DataGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);

    // No timers are passed, so this view has none to hold back while a job runs.
    m_busy = ui::pictureWithProgress(this, Picture1, {});
    m_rows = std::make_unique<QSqlQueryModel>();
    // The model is attached before the first query, because showRows() fits the columns of what
    // the grid shows.
    DataGrid1->setModel(m_rows.get());
    showRows(combinedSalesStatement());

    connect(Command1[ConfirmButton], &QPushButton::clicked, this, &HeadOfficeWindow::convert);
    connect(Command1[LeaveButton], &QPushButton::clicked, this, &QDialog::accept);
}

// Defined here, where the types held by the unique_ptr members are complete; the header only
// declares them.
HeadOfficeWindow::~HeadOfficeWindow() = default;

void HeadOfficeWindow::showRows(const QString &statement, const QVariantList &binds)
{
    QSqlQuery query(m_connection->database());
    query.prepare(statement);
    // Values are bound by position, so their order must follow the placeholders in the statement.
    for (const QVariant &bind : binds)
        query.addBindValue(bind);
    // Checked before the model gets the query, so a failing statement leaves the rows already
    // shown in place.
    if (!query.exec())
        throw NaloError(err::Database, statement + QStringLiteral(": ") + query.lastError().text());
    m_rows->setQuery(std::move(query));
    ui::fitColumns(DataGrid1);
}

// The window has the opener as its parent but belongs to the returned pointer, so that pointer
// must be released before the opener is destroyed, or the window would be deleted twice.
std::unique_ptr<HeadOfficeWindow> HeadOfficeWindow::open(QWidget &opener, const ui::BusyView &openerBusy,
                                                         Dialogs &dialogs)
{
    const bool load = dialogs.message(loadQuestion()) == Answer::Yes;
    const QString folder = QDir::currentPath();
    try {
        std::optional<LoadResult> loaded;
        // Filled from inside the load job by reference, since the job itself returns only the
        // LoadResult. When the load is declined they keep their defaults.
        einvoice::HandOverResult handOver;
        QList<Deadline> deadlines;
        einvoice::EinvoiceDay einvoiceDay;
        if (load) {
            const DeviceMap map = DeviceMap::load();
            loaded = ui::runInBackground<LoadResult>(openerBusy, [&](Progress &progress) {
                Connection merge(kMergeFile);
                setup::MergeDay day = setup::mergeStoreFiles(merge, folder, progress, map);
                handOver = day.handOver;
                einvoiceDay = day.einvoice;
                deadlines = day.deadlines;
                return day.load;
            });
        } else {
            ui::runInBackground(openerBusy, [](Progress &) {
                Connection merge(kMergeFile);
                // In one transaction, so a failure halfway does not leave a partly rebuilt
                // summary.
                merge.inTransaction([&] { rebuildProductSummary(merge); });
            });
        }
        // The reports come one after another and before the window: files loaded, hand-over,
        // e-invoices, deadlines. The last three appear only when they have something to say.
        if (loaded)
            dialogs.message(loadReport(*loaded));
        if (!einvoice::handOverLines(handOver).isEmpty())
            dialogs.message(einvoice::handOverReport(handOver));
        if (!einvoiceDay.lines().isEmpty())
            dialogs.message({einvoiceDay.lines().join(u'\n'), QStringLiteral("電子發票"),
                             einvoiceDay.troubled() ? BoxIcon::Exclamation : BoxIcon::Information});
        if (!deadlines.isEmpty())
            dialogs.message(deadlineReport(deadlines));
        auto window = std::make_unique<HeadOfficeWindow>(dialogs, &opener);
        // The output file names are filled in only after a load; a declined one leaves the field
        // as the form has it.
        if (load)
            window->Text1->setText(outputFilesText(DeviceMap::load().conversionFolder(), today::date()));
        return window;
    } catch (const NaloError &error) {
        dialogs.message(generalErrorReport(error));
        return nullptr;
    }
}

void HeadOfficeWindow::openFor(QWidget &opener, const ui::BusyView &openerBusy, Dialogs &dialogs)
{
    // exec() blocks until the window closes, and the window is destroyed at the end of this
    // statement. A null result was already reported by open().
    if (std::unique_ptr<HeadOfficeWindow> window = open(opener, openerBusy, dialogs))
        window->exec();
}

void HeadOfficeWindow::convert()
{
    try {
        const DeviceMap map = DeviceMap::load();
        // Without a history database the question is not asked. Any answer but Yes goes on to
        // convert the single day in the date field.
        if (!map.historyDatabase().isEmpty() && m_dialogs.message(history::historyPeriodQuestion()) == Answer::Yes) {
            convertPeriod(map);
            return;
        }
        // The form is read into the request before the job starts, so the job touches no widgets.
        ConversionRequest request;
        request.day = DateField->date();
        request.storeCode = shared().storeInfo.地區等級;
        request.folder = map.conversionFolder();
        request.list = Check1[ListBox]->isChecked();
        request.transfer = Check1[TransferBox]->isChecked();
        const ConversionResult result = ui::runInBackground<ConversionResult>(m_busy, [&](Progress &progress) {
            Connection merge(kMergeFile);
            Connection store(kStoreFile);
            return convertDay(merge, store, request, progress);
        });
        // The grid changes from the combined table to the voucher items of the last invoice, but
        // only if a transfer file was written and there was an invoice; otherwise it keeps its
        // rows.
        if (!result.transferPath.isEmpty() && !result.lastInvoice.isEmpty())
            showRows(voucherItemsStatement(), {result.lastInvoice, today::shortText(request.day)});
        m_dialogs.message(result.problems.isEmpty() ? conversionDoneMessage(request.folder)
                                                    : conversionProblemsMessage(result));
    } catch (const NaloError &error) {
        m_dialogs.message(generalErrorReport(error));
    }
}

// Has no error handling of its own: it must be called from within convert()'s try block, which
// reports what is thrown here.
void HeadOfficeWindow::convertPeriod(const DeviceMap &map)
{
    const QString shown = today::shortText(DateField->date());
    const QDate from = history::typedDay(m_dialogs.input(history::periodFromPrompt(), history::periodTitle(), shown));
    // The last day is asked for only when the first one is valid, and it is offered the first day
    // as its default, so accepting that converts a single day.
    const QDate to = from.isValid() ? history::typedDay(
                         m_dialogs.input(history::periodToPrompt(), history::periodTitle(), today::shortText(from)))
                                    : QDate();
    // One message covers an unreadable day and a reversed period. From the 3rd to the 3rd is
    // accepted as one day; from the 3rd to the 2nd is refused.
    if (!from.isValid() || !to.isValid() || to < from) {
        m_dialogs.message(history::periodRefusedMessage());
        return;
    }
    // The day stays unset here, as the period is passed to convertHistory() separately.
    ConversionRequest request;
    request.storeCode = shared().storeInfo.地區等級;
    request.folder = map.conversionFolder();
    request.list = Check1[ListBox]->isChecked();
    request.transfer = Check1[TransferBox]->isChecked();
    const QString connection = map.historyDatabase();
    const QList<history::DayConversion> days =
        ui::runInBackground<QList<history::DayConversion>>(m_busy, [&](Progress &progress) {
            history::PgConnection db(connection);
            Connection store(kStoreFile);
            return history::convertHistory(db, store, request, from, to, progress);
        });
    m_dialogs.message(history::historyConversionReport(from, to, days));
}
