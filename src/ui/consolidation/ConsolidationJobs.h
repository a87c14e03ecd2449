#pragma once

#include "shared/BackgroundJob.h"
#include "shared/Dialogs.h"

class QLabel;
class QTimer;

// What the windows share for the consolidation jobs.
namespace nalo::ui {

// The picture a window shows while an export, a load or a conversion runs, with the progress bar in
// it; the picture gets its text when the form left it empty.
BusyView pictureWithProgress(QWidget *window, QLabel *picture, const QList<QTimer *> &timers);

// "門市匯出報表" on the sales screen: the question, then the export of the store's sales under view (so
// the day's totals do not refresh in the middle of it), then the completion message, or the general
// report with the path in its details.
void runExportDay(const BusyView &view, Dialogs &dialogs);

} // namespace nalo::ui
