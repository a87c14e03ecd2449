// The stall takes the head office's booklet file: the file of booklet n (n the ranges held) is put where
// pnmaster.txt arrives when none waits, then taken and renamed .bak, as at start-up.

#include "CrashEvents.h"
#include "data/StoreCheck.h"
#include "einvoice/BookletFile.h"
#include "einvoice/EinvoiceRules.h"
#include "einvoice/NumberRanges.h"
#include "einvoice/StallBooklets.h"
#include "shared/NaloError.h"
#include "shared/Today.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace nalo::crash {

namespace {

void takeNext(Connection &store)
{
    const StoreInfo profile = loadStoreInfo(store);
    const QString name = einvoice::bookletFileName(profile.地區等級, profile.攤位代號);
    if (!QFile::exists(name)) {
        const qint64 n = einvoice::ranges(store).size();
        const einvoice::BookletFile file{
            profile.統一編號,
            profile.地區等級.trimmed(),
            profile.攤位代號.trimmed(),
            {{einvoice::periodOf(today::date()), QStringLiteral("AB"), n * 50, n * 50 + 49}},
            {}};
        QSaveFile out(name);
        if (!out.open(QIODevice::WriteOnly))
            throw NaloError(err::PathFileAccess, out.errorString());
        out.write(einvoice::bookletFileBytes(file));
        if (!out.commit())
            throw NaloError(err::PathFileAccess, out.errorString());
    }
    einvoice::takeWaitingBookletFile(store, profile, QDir::currentPath());
}

[[maybe_unused]] const bool registered = registerEvent("booklet-take", &takeNext);

} // namespace

} // namespace nalo::crash
