/*
 * Interprets the einvoice command line: one parser knows the options of all subcommands, and the
 * first positional word selects the handler. Subcommands with handlers elsewhere are dispatched
 * first, their option values packed into small structs, and key opens the store for itself. What
 * remains, numbers and proof, shares one store connection and one catch for NaloError. The order
 * of the tests matters, since numbers take has to be picked out before the general numbers path.
 */
#include "Cli.h"
#include "ProofPicture.h"
#include "data/StoreCheck.h"
#include "einvoice/CheckField.h"
#include "einvoice/EinvoiceRules.h"
#include "einvoice/Issue.h"
#include "einvoice/IssuedInvoice.h"
#include "einvoice/NumberRanges.h"
#include "einvoice/ProofContent.h"
#include "einvoice/StallBooklets.h"
#include "platform/DeviceMap.h"
#include "shared/NaloError.h"
#include "shared/Today.h"

#include <QFileInfo>
#include <QImageWriter>

namespace nalo::cli {

namespace {

// Starts with a line break, so it is appended directly to a message and appears on a line of its
// own.
const QString kHelpHint = QStringLiteral("\n請看 naloctl einvoice --help");

// The examples name the period of today, so what a shop copies from them is the period it needs.
QString addExample()
{
    // Built on each call and not kept as a constant like kHelpHint, because the period depends on
    // the day.
    return QStringLiteral("numbers add %1 AB 12345600 12345649").arg(einvoice::periodOf(today::date()));
}

int listRanges(Connection &connection)
{
    const QString current = einvoice::periodOf(today::date());
    out() << QStringLiteral("本期：%1（%2）\n").arg(current, einvoice::periodName(current));
    const QList<einvoice::NumberRange> all = einvoice::ranges(connection);
    // A store without numbers is a normal state, not an error: the user is told how numbers arrive
    // and the exit code is kDone.
    if (all.isEmpty()) {
        out() << QStringLiteral(
            "還沒有電子發票號碼：總公司的發票本檔隨 pnmaster.txt 送來時自動收下，或以 naloctl einvoice "
            "numbers take 檔案 收下\n");
        out().flush();
        return kDone;
    }
    out() << QStringLiteral("期別   期間           字軌號碼                 已用   剩餘  下一號\n");
    for (const einvoice::NumberRange &r : all) {
        // The next number is shown only while some are left; for a range that is used up the word
        // 用完 takes its place, so r.next is not printed as if it could still be issued.
        const QString next = r.left() > 0 ? einvoice::invoiceNumber(r.track, r.next) : QStringLiteral("用完");
        out() << QStringLiteral("%1  %2  %3-%4  %5  %6  %7\n")
                     .arg(r.period, einvoice::periodName(r.period), einvoice::invoiceNumber(r.track, r.from),
                          einvoice::invoiceNumber(QString(), r.to))
                     .arg(r.used(), 5)
                     .arg(r.left(), 5)
                     .arg(next);
    }
    out().flush();
    return kDone;
}

// Without further words this lists the ranges; with add it registers one. The word take does not
// get this far, because runEinvoice hands it to runNumbersTake beforehand.
int numbers(Connection &connection, const QStringList &rest, const QString &confirmedBy)
{
    if (rest.isEmpty())
        return listRanges(connection);
    // The empty list has already returned, so rest[0] exists. Five words are the word add, the
    // period, the track, the first and the last number; the confirming person comes as an option
    // and is not counted.
    if (rest[0] != QLatin1String("add") || rest.size() != 5)
        return fail(QStringLiteral("用法：naloctl einvoice numbers [add 期別 字軌 起號 迄號 --confirmed-by 姓名]，例如 "
                                   "naloctl einvoice ")
                        + addExample() + QStringLiteral(" --confirmed-by 王小明") + kHelpHint,
                    kUsage);
    // Numbers come in the head office's booklet file; typing them is for an emergency, with a second person.
    if (confirmedBy.trimmed().isEmpty())
        return fail(
            QStringLiteral("號碼平常由總公司的發票本檔送來（naloctl einvoice numbers take 檔案）；緊急時手動登錄要有"
                           "第二個人確認：加上 --confirmed-by 姓名"),
            kUsage);
    // Only the track is upper-cased, so ab is registered as AB. The other words are passed on as
    // typed.
    const einvoice::NumberRange r =
        einvoice::addConfirmedRange(connection, rest[1], rest[2].toUpper(), rest[3], rest[4], confirmedBy);
    // The report is taken from the returned range and not from the typed words. With both ends
    // counted, 12345600 to 12345649 is 50 numbers.
    out() << QStringLiteral("已登錄 %1 %2 的號碼 %3 到 %4，共 %5 號\n")
                 .arg(r.period, einvoice::periodName(r.period), einvoice::invoiceNumber(r.track, r.from),
                      einvoice::invoiceNumber(r.track, r.to))
                 .arg(r.left());
    out().flush();
    return kDone;
}

// Draws a picture, prints, or does both. The picture comes first, and a failed write returns
// before anything is sent to the printer. The caller makes sure that at least one of the two
// options was given.
int proof(Connection &connection, const QString &number, const QString &png, bool print)
{
    const std::optional<einvoice::IssuedInvoice> invoice = einvoice::readIssuedInvoice(connection, number);
    if (!invoice)
        return fail(QStringLiteral("沒有號碼 %1 的電子發票").arg(number));
    // The customer of a carrier or a donation has no proof, and none may be printed for one: a picture
    // for the office's own records may be drawn.
    if (print && !invoice->printed)
        return fail(QStringLiteral("電子發票 %1 %2，沒有證明聯：不能印出證明聯（只能以 --png 留存）")
                        .arg(einvoice::hyphenated(number),
                             invoice->donated() ? QStringLiteral("已捐贈") : QStringLiteral("存入載具")));
    // Printing has been ruled out for such an invoice by the test above, so this notice concerns
    // only the picture.
    if (!invoice->printed)
        out() << QStringLiteral("注意：這張發票%1，顧客沒有拿證明聯；以下是留存用的證明聯圖檔\n")
                     .arg(invoice->donated() ? QStringLiteral("已捐贈") : QStringLiteral("存入載具"));
    if (!png.isEmpty()) {
        // The flag is changed on a copy and nothing here writes it back, so asking for a picture
        // does not turn a carrier or donated invoice into one with a proof.
        einvoice::IssuedInvoice copy = *invoice;
        copy.printed = true; // asked for: the proof is drawn even when none went to the customer
        const QImage picture = print::proofImage(einvoice::proofContent(copy, einvoice::loadKey(), true));
        // The format is named explicitly, so the file is a PNG whatever extension its name has.
        QImageWriter writer(png, "png");
        if (!writer.write(picture))
            return fail(QStringLiteral("無法寫入 %1：%2").arg(QFileInfo(png).absoluteFilePath(), writer.errorString()));
        out() << QStringLiteral("已寫出 %1 的證明聯（補印）到 %2\n").arg(einvoice::hyphenated(number), png);
    }
    // From here invoice->printed is true, since the refusal above returned otherwise. That flag
    // says the customer is entitled to a proof; whether this is the original or a copy is learned
    // from the result of printEinvoice.
    if (print) {
        const QString target = DeviceMap::load().receipt();
        // The original when it never printed (the drawer opens), else a copy marked 補印.
        const bool original =
            print::printEinvoice(connection, number, false, false, target) == einvoice::ProofPrint::Original;
        out() << QStringLiteral("已把 %1 的證明聯（%2）送到收據印表機 %3\n")
                     .arg(einvoice::hyphenated(number), original ? QStringLiteral("正本") : QStringLiteral("補印"),
                          target);
    }
    out().flush();
    return kDone;
}

} // namespace

int runEinvoice(const QStringList &arguments)
{
    // The parser accepts these options with whatever subcommand is typed; each branch below reads
    // only those that concern it. The subcommand named in a help text is therefore information for
    // the user, not a check.
    const QCommandLineOption pngOption(QStringLiteral("png"), QStringLiteral("proof：把證明聯（補印）寫成 PNG 圖檔"),
                                       QStringLiteral("檔案"));
    const QCommandLineOption printOption(QStringLiteral("print"),
                                         QStringLiteral("proof：把證明聯（補印）送到收據印表機"));
    const QCommandLineOption confirmedOption(
        QStringLiteral("confirmed-by"), QStringLiteral("numbers add：確認這段號碼的第二個人"), QStringLiteral("姓名"));
    const QCommandLineOption storeOption(QStringLiteral("store"), QStringLiteral("booklets give：門市代號"),
                                         QStringLiteral("門市"));
    const QCommandLineOption stallOption(QStringLiteral("stall"), QStringLiteral("booklets give：攤位代號"),
                                         QStringLiteral("攤位"));
    const QCommandLineOption countOption(QStringLiteral("count"), QStringLiteral("booklets give：本數"),
                                         QStringLiteral("本數"));
    const QCommandLineOption periodOption(QStringLiteral("period"), QStringLiteral("booklets：期別（預設本期）"),
                                          QStringLiteral("期別"));
    const QCommandLineOption applyOption(QStringLiteral("apply"), QStringLiteral("booklets plan：照建議配發"));
    const QCommandLineOption fromOption(QStringLiteral("from"), QStringLiteral("status：從這一天的訊息"),
                                        QStringLiteral("yyyy-mm-dd"));
    const QCommandLineOption toOption(QStringLiteral("to"), QStringLiteral("status：到這一天的訊息"),
                                      QStringLiteral("yyyy-mm-dd"));
    const QCommandLineOption refusedOption(QStringLiteral("refused"), QStringLiteral("status：只列被退回的訊息"));
    const QCommandLineOption csvOption(QStringLiteral("csv"), QStringLiteral("status：寫成 CSV"));
    const QCommandLineOption withoutMissingOption(
        QStringLiteral("without-missing"),
        QStringLiteral("blank（總公司）：有攤位還沒送來期後的檔案也申報，它們的發票本不列入"));
    const QCommandLineOption replaceOption(QStringLiteral("replace"),
                                           QStringLiteral("blank（總公司）：已申報的字軌再申報一次，取代平台上的"));
    // The help is put together on each run because its examples hold periods. The one for blank
    // takes the day two months back: invoice periods last two months, so from 2027-01-05 it
    // reaches 2026-11-05, whose period has ended.
    const CommandLine line{
        QStringLiteral("einvoice"),
        QStringLiteral("numbers|key|proof|outbox|blank|slip|handover|allocation|booklets|status|resend|reconcile ..."),
        QStringLiteral("電子發票的設定：\n"
                       "  numbers                              列出本期與登錄的號碼、已用、剩餘的號碼\n"
                       "  numbers take 檔案                    收下總公司的發票本檔（通常隨 pnmaster.txt 自動收下）\n"
                       "  numbers add 期別 字軌 起號 迄號 --confirmed-by 姓名\n"
                       "                                       緊急時手動登錄號碼，要有第二個人確認，例如 ")
            + addExample()
            + QStringLiteral(
                "\n"
                "  allocation import 檔案               總公司：匯入財政部平台的配號檔（CSV 或 E0501）\n"
                "  booklets give --store 門市 --stall 攤位 --count 本數 [--period 期別]\n"
                "                                       總公司：配發發票本給攤位，寫出它的發票本檔\n"
                "  booklets plan [--period 期別] [--apply]\n"
                "                                       總公司：依上期用量建議每個攤位的本數\n"
                "  status [--from 日 --to 日] [--store 門市] [--stall 攤位] [--refused] [--csv]\n"
                "                                       總公司：每個交付的訊息在上傳程式與平台的結果\n"
                "  resend 號碼 [修正後的訊息檔]         總公司：被退回的訊息修正後再交付一次\n"
                "  reconcile --from 日 --to 日 [--store 門市] [--stall 攤位] [--csv]\n"
                "                                       總公司：每天每攤位的電子發票與交付、平台結果、金額對帳\n"
                "  key 檔案                             安裝財政部平台的 QR Code 金鑰（32 個十六進位數字）到 einvoice.key\n"
                "  proof 發票號碼 --png 檔案 | --print  寫出或印出一張發票的證明聯（補印）\n"
                "  outbox                               列出還沒隨匯出檔帶出的財政部訊息，補寫缺少的訊息檔\n"
                "  blank 期別                           為已結束的期別寫出空白號碼訊息（E0402），例如 blank ")
            + einvoice::periodOf(today::date().addMonths(-2))
            + QStringLiteral(
                "\n"
                "  slip 折讓單號                        再印一張折讓證明單\n"
                "  handover                             總公司：把載入時沒交付完的訊息交付到上傳程式的資料夾"),
        {pngOption, printOption, confirmedOption, storeOption, stallOption, countOption, periodOption, applyOption,
         fromOption, toOption, refusedOption, csvOption, withoutMissingOption, replaceOption}};
    QCommandLineParser parser;
    if (const std::optional<int> done = parse(parser, line, arguments))
        return *done;
    QStringList rest = parser.positionalArguments();
    if (rest.isEmpty())
        return fail(QStringLiteral("einvoice 要一個子命令：numbers、key、proof、outbox、blank、slip 或 handover")
                        + kHelpHint,
                    kUsage);
    // takeFirst also removes the word from rest, so the handlers count and index only what follows
    // the subcommand. That is why rest is not const.
    const QString what = rest.takeFirst();
    // The messages to the tax platform.
    if (what == QLatin1String("outbox"))
        return runEinvoiceOutbox(rest);
    // The values are matched to BlankOptions by position, without-missing first and replace
    // second, and runCenterBlank later reads them by name. Two bools in the wrong order would
    // still compile.
    if (what == QLatin1String("blank"))
        return runEinvoiceBlank(rest, {parser.isSet(withoutMissingOption), parser.isSet(replaceOption)});
    if (what == QLatin1String("slip"))
        return runEinvoiceSlip(rest);
    if (what == QLatin1String("handover"))
        return runEinvoiceHandOver(rest);
    // Four strings and then two flags, in the field order of StatusOptions: from, to, store,
    // stall, refused, csv.
    if (what == QLatin1String("status"))
        return runEinvoiceStatus(rest,
                                 {parser.value(fromOption), parser.value(toOption), parser.value(storeOption),
                                  parser.value(stallOption), parser.isSet(refusedOption), parser.isSet(csvOption)});
    // Shares StatusOptions with status. The refused place is a fixed false, because reconcile does
    // not filter by it.
    if (what == QLatin1String("reconcile"))
        return runEinvoiceReconcile(rest, {parser.value(fromOption), parser.value(toOption), parser.value(storeOption),
                                           parser.value(stallOption), false, parser.isSet(csvOption)});
    if (what == QLatin1String("resend"))
        return runEinvoiceResend(rest);
    if (what == QLatin1String("allocation"))
        return runEinvoiceAllocation(rest);
    // The count stays text here. Only give needs it, and runEinvoiceBooklets converts it there, so
    // plan works without --count.
    if (what == QLatin1String("booklets"))
        return runEinvoiceBooklets(rest,
                                   {parser.value(storeOption), parser.value(stallOption), parser.value(countOption),
                                    parser.value(periodOption), parser.isSet(applyOption)});
    // Has to stand before the general numbers path, where take would be answered with the usage
    // text. mid(1) drops the word take and leaves the file name; runNumbersTake opens its own
    // connection.
    if (what == QLatin1String("numbers") && rest.value(0) == QLatin1String("take"))
        return runNumbersTake(rest.mid(1));
    if (what == QLatin1String("key")) {
        if (rest.size() != 1)
            return fail(QStringLiteral("用法：naloctl einvoice key 金鑰檔") + kHelpHint, kUsage);
        // The key serves the invoices of this store: without what they need of its profile it would not.
        std::unique_ptr<Connection> store;
        if (const std::optional<QString> problem = openStore(store))
            return fail(*problem);
        // The profile is checked before installKey, so a store that lacks seller data ends here
        // with no key installed.
        try {
            if (const std::optional<QString> seller = einvoice::sellerProblem(loadStoreInfo(*store)))
                return fail(QStringLiteral("金鑰沒有安裝：%1").arg(*seller));
            einvoice::installKey(rest[0]);
        } catch (const NaloError &error) {
            return fail(QStringLiteral("金鑰沒有安裝：%1").arg(error.detail()));
        }
        out() << QStringLiteral("已安裝電子發票金鑰到 %1（只有這個使用者可以讀取）\n")
                     .arg(QFileInfo(einvoice::kKeyFile).absoluteFilePath());
        out().flush();
        return kDone;
    }
    // An unknown word is refused before the store is opened, so a typing error is reported as such
    // even in a folder without a store.
    if (what != QLatin1String("numbers") && what != QLatin1String("proof"))
        return fail(QStringLiteral("einvoice 沒有「%1」這個子命令").arg(what) + kHelpHint, kUsage);
    // Requires exactly one number and at least one output. This is what makes rest[0] valid in the
    // call of proof below.
    if (what == QLatin1String("proof")
        && (rest.size() != 1 || (!parser.isSet(pngOption) && !parser.isSet(printOption))))
        return fail(QStringLiteral("用法：naloctl einvoice proof 發票號碼 --png 檔案 或 --print") + kHelpHint, kUsage);

    // openStore fills this pointer and returns a problem text if it cannot; the connection is
    // dereferenced only after that test.
    std::unique_ptr<Connection> connection;
    if (const std::optional<QString> problem = openStore(connection))
        return fail(*problem);
    try {
        if (what == QLatin1String("numbers"))
            return numbers(*connection, rest, parser.value(confirmedOption));
        // The number may be typed as it is printed: ab-12345678 becomes AB12345678 before the
        // lookup.
        return proof(*connection, rest[0].toUpper().remove(u'-'), parser.value(pngOption), parser.isSet(printOption));
    } catch (const NaloError &error) {
        return fail(error.detail());
    }
}

} // namespace nalo::cli
