/*
 * Sets up the picture shown during long jobs and runs the store's daily export.
 * pictureWithProgress() builds the BusyView that runInBackground() works under; runExportDay()
 * asks first, exports and carries the e-invoice messages in one background job, then reports in
 * the foreground.
 */
#include "consolidation/ConsolidationJobs.h"

#include "consolidation/StoreExport.h"
#include "einvoice/MigStall.h"
#include "platform/DeviceMap.h"
#include "shared/NaloError.h"
#include "shared/SharedRecords.h"
#include "shared/Today.h"

#include <QLabel>
#include <QProgressBar>

namespace nalo::ui {

BusyView pictureWithProgress(QWidget *window, QLabel *picture, const QList<QTimer *> &timers)
{
    // A picture that already has a text or an image keeps its own look; only an empty one gets the
    // notice and its colours.
    if (picture->text().isEmpty() && picture->pixmap().isNull()) {
        picture->setText(QStringLiteral("資料處理中，請稍候……"));
        picture->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        picture->setMargin(16);
        picture->setFrameShape(QFrame::Box);
        // A label does not paint its background by default, so without this the palette's Window
        // colour would not show.
        picture->setAutoFillBackground(true);
        QPalette palette = picture->palette();
        palette.setColor(QPalette::Window, QColor(255, 255, 224));
        picture->setPalette(palette);
    }
    picture->setAccessibleName(QStringLiteral("資料處理中"));
    // The picture owns the bar. Its place is worked out once from the picture's present size (400
    // by 200 gives a bar 376 wide at y = 164), so it does not follow a later resize.
    auto *bar = new QProgressBar(picture);
    bar->setObjectName(QStringLiteral("ProgressBar1"));
    bar->setAccessibleName(QStringLiteral("處理進度"));
    bar->setGeometry(12, picture->height() - 36, picture->width() - 24, 22);
    bar->hide();
    return BusyView{window, picture, bar, timers};
}

void runExportDay(const BusyView &view, Dialogs &dialogs)
{
    if (dialogs.message(consolidation::exportQuestion()) != Answer::Yes)
        return;
    try {
        // Settings, store and date are fetched before the job starts; the lambda only reads them.
        const DeviceMap map = DeviceMap::load();
        const StoreInfo store = shared().storeInfo;
        const QDate day = today::date();
        // The job can return one value, so the second result comes out through this reference. It
        // is complete once runInBackground() has returned.
        einvoice::CarryResult carried;
        const consolidation::ExportResult result =
            runInBackground<consolidation::ExportResult>(view, [&](Progress &progress) {
                // Opened inside the job because a Qt database connection may be used only in the
                // thread that created it.
                Connection connection;
                consolidation::ExportResult done =
                    consolidation::exportDay(connection, store, day, map.exportFolder(), progress);
                // Comes after the export since it needs the path of the file just written.
                carried = einvoice::carryWithExport(connection, store, done.path, einvoice::StallMessages::of(map));
                return done;
            });
        dialogs.message(consolidation::exportDoneMessage(result.path));
        // The cashier hears of a message left behind: the platform's deadline is two days.
        if (!carried.problems.isEmpty())
            dialogs.message(
                {einvoice::carryLines(carried).join(u'\n'), QStringLiteral("電子發票訊息"), BoxIcon::Exclamation});
    } catch (const NaloError &error) {
        dialogs.message(generalErrorReport(error));
    }
}

} // namespace nalo::ui
