#pragma once

#include "data/Connection.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

// At the head office: per day and stall, the e-invoices of the stores' files against the messages
// handed over and what became of them, and the amounts against the F0401 totals; every number missing
// on one side, and every number of a stall's booklets neither issued nor reported blank, is named.
namespace nalo::consolidation {

struct ReconcileRow {
    QDate day;
    QString store;
    QString stall;
    int inFiles = 0;       // e-invoices in the store files
    qint64 fileAmount = 0; // their amounts, as the files give them
    int handedOver = 0;    // F0401 handed over
    int accepted = 0;
    int refused = 0;
    int pending = 0;
    int voids = 0;            // F0501 handed over
    int allowances = 0;       // G0401 handed over
    qint64 messageAmount = 0; // the F0401 TotalAmount of those read from the carried files
};

struct Reconciliation {
    QList<ReconcileRow> rows;
    QStringList missing; // each by its number: "2027/01/05 A01-2 AB00000003：why"
};

struct ReconcileFilter {
    QDate from;
    QDate to;
    QString store;
    QString stall;
};

// folder: the head office's, where the store files (loaded ".bak" or waiting ".txt") and their carried
// message folders lie.
Reconciliation reconcile(Connection &merge, const QString &folder, const ReconcileFilter &filter);

} // namespace nalo::consolidation
