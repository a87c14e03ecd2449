#pragma once

#include <QtGlobal>

namespace nalo {

// Where a long job (a master refresh, an export, a load, a conversion) tells how far it is: done of
// total, in lines, rows or bytes. Called on the job's own thread, as often as the job likes: whoever
// shows it keeps the cost down.
class Progress {
public:
    virtual ~Progress() = default;
    virtual void report(qint64 done, qint64 total) = 0;
};

// For callers that show nothing.
class NoProgress : public Progress {
public:
    void report(qint64, qint64) override {}
};

} // namespace nalo
