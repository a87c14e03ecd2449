/*
 * Examines what the program depends on, from the Big5 codec to the last backup, and returns the
 * findings in a fixed order. examineStore() leads, and the checks it calls hand back a Finding, a
 * list, or nullopt where there is nothing to say. Early results steer later ones: an unreadable
 * store skips the profile and the invoice numbers, and an unreadable nalosale.ini skips devices
 * and folders. A NaloError from the profile, the settings, a serial port or the history database
 * becomes a finding, so one trouble does not hide the rest. Not everything is passive: ports are
 * opened briefly and history partitions may be made.
 */
#include "setup/StoreDoctor.h"

#include "data/StoreBackup.h"
#include "data/StoreCheck.h"
#include "data/StoreFolderLock.h"
#include "einvoice/CheckField.h"
#include "einvoice/EinvoiceRules.h"
#include "einvoice/NumberRanges.h"
#include "einvoice/StallBooklets.h"
#include "history/ConnectionRemedy.h"
#include "history/HistorySchema.h"
#include "history/PgConnection.h"
#include "platform/DeviceMap.h"
#include "platform/LptChannel.h"
#include "platform/PrintQueue.h"
#include "platform/QtSerialLine.h"
#include "setup/EinvoiceDoctor.h"
#include "setup/StoreProfile.h"
#include "shared/Big5.h"
#include "shared/NaloError.h"
#include "shared/Today.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <fontconfig/fontconfig.h>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <optional>
#include <vector>

namespace nalo::setup {

namespace {

// The families the program sets as its font (nalosale's start-up), in its order.
const QStringList kChineseFonts = {QStringLiteral("Noto Sans CJK TC"), QStringLiteral("Noto Sans TC")};
// A backup older than this is worth a word: the copies are meant to be daily.
constexpr qint64 kBackupAgeSeconds = 2 * 24 * 3600;

Finding passed(const QString &subject, const QString &finding)
{
    return {Finding::Passed, subject, finding, {}};
}

Finding failed(const QString &subject, const QString &finding, const QString &remedy = {})
{
    return {Finding::Failed, subject, finding, remedy};
}

// The start-up check's messages run over lines; a finding is one.
QString oneLine(QString text)
{
    return text.replace(u'\n', u' ');
}

// For a device under /dev that this user may not open: the group that would give access, and how.
QString accessRemedy(const QString &path)
{
    // This runs after access was refused and tells the reasons apart: no group that would help, a
    // membership not yet active, or no membership. A device that has vanished meanwhile gives an
    // empty remedy.
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    // Both lookups give null for an id without an entry, which leads to the udev advice. So do
    // mode bits that do not let the group both read and write: 0660 passes, 0640 does not.
    const group *owner = ::getgrgid(info.st_gid);
    const passwd *me = ::getpwuid(::geteuid());
    // A device only root may open is not given by joining a group: it needs one of its own.
    if (!owner || !me || info.st_gid == 0 || (info.st_mode & (S_IRGRP | S_IWGRP)) != (S_IRGRP | S_IWGRP))
        return QStringLiteral("只有 root 能開啟 %1：請以 udev 規則把它交給一個群組（印表機 lp、序列埠 dialout），"
                              "再把使用者加進該群組")
            .arg(path);
    const QString groupName = QString::fromLocal8Bit(owner->gr_name);
    const QString user = QString::fromLocal8Bit(me->pw_name);
    // In the group database but not in this session: the membership counts from the next login.
    int count = 64;
    std::vector<gid_t> groups(count);
    // getgrouplist() returns -1 when the array is too small and leaves the needed number in count,
    // so the second call has room. A user in 70 groups fails with 64 and then gets 70.
    if (::getgrouplist(me->pw_name, me->pw_gid, groups.data(), &count) < 0) {
        groups.resize(count);
        ::getgrouplist(me->pw_name, me->pw_gid, groups.data(), &count);
    }
    // On success count is the number found: three memberships cut the array from 64 to 3.
    // Otherwise the unused zero entries would be searched as group ids too. max() keeps a negative
    // count from becoming a size.
    groups.resize(std::max(count, 0));
    // The group database already lists this user, yet access was refused, so the session is older
    // than the membership.
    if (std::find(groups.begin(), groups.end(), info.st_gid) != groups.end())
        return QStringLiteral("使用者 %1 已在群組 %2，登出再登入後生效").arg(user, groupName);
    return QStringLiteral("%1 屬於群組 %2：執行 sudo usermod -aG %2 %3，再登出重新登入").arg(path, groupName, user);
}

// A device node that must be there and that this user must be able to write; nullopt when both hold.
std::optional<Finding> deviceProblem(const QString &subject, const QString &path, const QString &unplugged)
{
    // A missing node is told apart from a forbidden one: the first is a matter of cable, power or
    // name, the second of permission.
    if (!QFileInfo::exists(path))
        return failed(subject, QStringLiteral("找不到裝置 %1").arg(path), unplugged);
    // Only EACCES is reported as a permission problem. Another errno is left to the caller, which
    // goes on to open the device and reports what that gives.
    if (::access(QFile::encodeName(path).constData(), R_OK | W_OK) != 0 && errno == EACCES)
        return failed(subject, QStringLiteral("這個使用者沒有權限開啟 %1").arg(path), accessRemedy(path));
    return std::nullopt;
}

// A print-to-file stand-in: written if it is there, else made in its folder; never opened here, so it
// keeps what was printed last.
std::optional<QString> outputFileProblem(const QString &path)
{
    // A path that exists must be a plain, writable file. For one not there yet, its folder must
    // exist and be writable; nothing is created here.
    const QFileInfo file(path);
    if (file.exists()) {
        if (!file.isFile())
            return QStringLiteral("%1 不是一個檔案").arg(path);
        if (!file.isWritable())
            return QStringLiteral("檔案 %1 無法寫入").arg(path);
        return std::nullopt;
    }
    // absolutePath() is the folder part, so a bare name such as lpt1.txt leads to the working
    // folder.
    const QFileInfo folder(file.absolutePath());
    if (!folder.isDir())
        return QStringLiteral("資料夾 %1 不存在").arg(folder.absoluteFilePath());
    if (!folder.isWritable())
        return QStringLiteral("資料夾 %1 無法寫入").arg(folder.absoluteFilePath());
    return std::nullopt;
}

// Starts with 或 because it is appended to a first piece of advice. %1 takes the key, for example
// LPT1.
const QString kMapRemedy = QStringLiteral("或在 nalosale.ini 的 [devices] 改 %1=");

// A printer reached as LPT1 is: a CUPS queue, a device or a file. key is its name in nalosale.ini.
Finding printerFinding(const QString &subject, const QString &key, const QString &target)
{
    // The target is tried as a queue, then as a device path, and anything else is taken for a file
    // name. LPT1 and RECEIPT both come through here, which is why key is passed for the advice.
    if (isPrintQueue(target)) {
        const QString queue = printQueueName(target);
        if (const std::optional<QString> problem = PrintQueue::problem(queue))
            return failed(subject, oneLine(*problem),
                          QStringLiteral("印表機不用 CUPS 時，在 nalosale.ini 的 [devices] 改 %1=").arg(key));
        return passed(subject, QStringLiteral("CUPS 列印佇列 %1 接受列印工作").arg(queue));
    }
    if (isDevicePath(target)) {
        if (auto problem = deviceProblem(subject, target, QStringLiteral("請接上印表機並開機，") + kMapRemedy.arg(key)))
            return *problem;
        // Append: nothing is written and nothing is cut, on a device or not.
        QFile device(target);
        // ExistingOnly keeps the open from making a plain file if the device has gone since
        // deviceProblem() looked. The open is tried although access was granted, because the
        // driver can still refuse it.
        if (!device.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::ExistingOnly))
            return failed(subject, QStringLiteral("無法開啟 %1：%2").arg(target, device.errorString()),
                          QStringLiteral("請檢查印表機是否開機、有紙、沒有卡紙"));
        return passed(subject, QStringLiteral("裝置 %1 可以寫入").arg(target));
    }
    if (const std::optional<QString> problem = outputFileProblem(target))
        return failed(subject, QStringLiteral("印到檔案：") + *problem,
                      QStringLiteral("請修正，") + kMapRemedy.arg(key));
    return passed(subject, QStringLiteral("印到檔案 %1").arg(target));
}

Finding lptFinding(const QString &target)
{
    return printerFinding(QStringLiteral("發票印表機 LPT1"), QStringLiteral("LPT1"), target);
}

// Once a number range is recorded: numbers of this period, the key, the receipt printer.
QList<Finding> einvoiceSetupFindings(const DeviceMap &map, const QDate &today)
{
    // Nothing is caught here, so the caller must have found the store readable first.
    Connection store(kStoreFile);
    // Without a recorded range neither the key nor the receipt printer is asked for.
    if (!einvoice::anyRange(store))
        return {};
    QList<Finding> findings;
    const QString period = einvoice::periodOf(today);
    const qint64 left = einvoice::numbersLeft(store, period);
    const QString numbers = QStringLiteral("電子發票號碼");
    const QString remedy = QStringLiteral(
        "請總公司配發發票本；發票本檔隨 pnmaster.txt 送來時自動收下，或以 naloctl einvoice numbers take 收下");
    // None left is a failure, fewer than the mark a Notice, anything else Passed. The mark stands
    // for two days' use and half of it, rounded up, is shown as the daily figure: with a mark of
    // 15 and 10 numbers left, the text says 10 left at about 8 a day.
    if (left == 0)
        findings << failed(numbers, QStringLiteral("本期 %1 沒有號碼可用").arg(einvoice::periodName(period)), remedy);
    else if (const qint64 mark = einvoice::fewLeftMark(store, today); left < mark)
        findings << Finding{Finding::Notice, numbers,
                            QStringLiteral("本期 %1 只剩 %2 號，不到兩天的用量（每天約 %3 號）")
                                .arg(einvoice::periodName(period))
                                .arg(left)
                                .arg((mark + 1) / 2),
                            remedy};
    else
        findings << passed(numbers, QStringLiteral("本期 %1 還有 %2 號").arg(einvoice::periodName(period)).arg(left));
    const QString sellerSubject = QStringLiteral("電子發票賣方資料");
    if (const std::optional<QString> problem = einvoice::sellerProblem(loadStoreInfo(store)))
        findings << failed(sellerSubject, *problem);
    else
        findings << passed(sellerSubject, QStringLiteral("統一編號、名稱與地址齊全"));
    // Each problem becomes a finding of its own. When there is none, nothing is added, not even a
    // Passed.
    for (const QString &problem : einvoice::numbersSelfCheck(store, loadStoreInfo(store)))
        findings << failed(QStringLiteral("電子發票號碼的自我檢查"), problem);
    // Ranges typed in by hand are listed on each run with the time and the person who confirmed
    // them, because numbers are expected to come in the head office's file.
    for (const einvoice::ConfirmedRange &typed : einvoice::confirmedRanges(store))
        findings << Finding{Finding::Notice, QStringLiteral("手動登錄的號碼"),
                            QStringLiteral("%1 %2 到 %3，%4 登錄，確認人 %5")
                                .arg(typed.range.period, einvoice::invoiceNumber(typed.range.track, typed.range.from),
                                     einvoice::invoiceNumber(typed.range.track, typed.range.to), typed.when,
                                     typed.confirmedBy),
                            QStringLiteral("號碼應該由總公司的發票本檔送來")};
    const QString keySubject = QStringLiteral("電子發票金鑰 ") + einvoice::kKeyFile;
    if (const std::optional<QString> problem = einvoice::keyProblem())
        findings << failed(keySubject, *problem);
    else
        findings << passed(keySubject, QStringLiteral("格式正確，只有這個使用者可以讀取"));
    findings << printerFinding(QStringLiteral("收據印表機 RECEIPT"), QStringLiteral("RECEIPT"), map.receipt());
    return findings;
}

Finding comFinding(int port, const QString &path)
{
    const QString key = QStringLiteral("COM%1").arg(port);
    const QString subject = QStringLiteral("標籤印表機序列埠 ") + key;
    // A port may be mapped to a plain file, which is checked like a printer's output file and not
    // opened.
    if (!isDevicePath(path)) {
        if (const std::optional<QString> problem = outputFileProblem(path))
            return failed(subject, QStringLiteral("輸出到檔案：") + *problem,
                          QStringLiteral("請修正，") + kMapRemedy.arg(key));
        return passed(subject, QStringLiteral("輸出到檔案 %1").arg(path));
    }
    if (auto problem = deviceProblem(subject, path, QStringLiteral("請確認序列埠的名稱，") + kMapRemedy.arg(key)))
        return *problem;
    QtSerialLine line;
    // Permission bits do not show that another program holds the port; an actual open can. It is
    // opened at 9600 baud, no parity, 8 data bits and 1 stop bit, and closed at once.
    try {
        line.open(path, QStringLiteral("9600,N,8,1"), false);
        line.close();
    } catch (const NaloError &e) {
        return failed(subject, e.detail(), QStringLiteral("請確認沒有別的程式正在使用這個序列埠"));
    }
    return passed(subject, QStringLiteral("序列埠 %1 可以開啟").arg(path));
}

// A folder the program writes into: there and writable, or made on first use in a writable place.
Finding folderFinding(const QString &subject, const QString &key, const QString &path)
{
    const QString remedy = QStringLiteral("請修正權限，或在 nalosale.ini 的 [folders] 改 %1=").arg(key);
    const QFileInfo folder(path);
    if (folder.exists()) {
        // A file in the folder's place and a folder without write permission get different texts
        // but the same remedy.
        if (!folder.isDir())
            return failed(subject, QStringLiteral("%1 不是資料夾").arg(path), remedy);
        if (!folder.isWritable())
            return failed(subject, QStringLiteral("資料夾 %1 無法寫入").arg(path), remedy);
        return passed(subject, QStringLiteral("資料夾 %1 可以寫入").arg(path));
    }
    QString parent = folder.absolutePath();
    while (!QFileInfo::exists(parent) && QDir(parent).cdUp())
        parent = QFileInfo(parent).absolutePath();
    const QFileInfo base(parent);
    // isDir() is asked as well as isWritable(), since a writable plain file in the path could not
    // hold the folder.
    if (!base.isDir() || !base.isWritable())
        return failed(subject, QStringLiteral("沒有資料夾 %1，而 %2 無法建立它").arg(path, parent), remedy);
    return passed(subject, QStringLiteral("還沒有資料夾 %1，第一次使用時會建立").arg(path));
}

// The head office's sales history, where nalosale.ini sets one: reached, and its tables at this
// program's version; the coming months' partitions are made while at it. Without it the load keeps
// every store file unrenamed.
std::optional<Finding> historyFinding(const DeviceMap &map)
{
    const QString connection = map.historyDatabase();
    if (connection.isEmpty())
        return std::nullopt;
    const QString subject = QStringLiteral("銷售歷史資料庫");
    const QString readme = QStringLiteral("（見 README 的 The head office's sales history）");
    // Declared outside the try blocks because the connection made in the first is used in the
    // second. Connecting is kept apart so that its failures can be given a remedy.
    std::unique_ptr<history::PgConnection> db;
    try {
        db = std::make_unique<history::PgConnection>(connection);
    } catch (const NaloError &e) {
        // The setting itself is never repeated: it may hold a password.
        if (e.number() == err::InvalidArgument)
            return failed(subject, e.detail(), QStringLiteral("改正 nalosale.ini 的 [history] database=") + readme);
        // The session's failure may say what to do after the reason.
        const QString reason = e.detail().section(history::kRemedyMark, 0, 0).simplified();
        // The text before kRemedyMark is the reason, the text after it the remedy. Without a mark
        // the whole text is the reason and this is empty; connectionRemedy() is then asked, and if
        // that gives nothing either, the general advice about the server and ~/.pgpass is used.
        QString remedy = e.detail().section(history::kRemedyMark, 1);
        if (remedy.isEmpty())
            remedy = history::connectionRemedy(reason, history::processUser());
        return failed(subject, reason,
                      (remedy.isEmpty() ? QStringLiteral("請確認 PostgreSQL 伺服器正在執行，並檢查 nalosale.ini 的 "
                                                         "[history] database= 與 ~/.pgpass")
                                        : remedy)
                          + readme);
    }
    try {
        // The tables' version is checked before partitions are made, so no months are added to
        // tables that this program does not know. simplified() below folds a message of several
        // lines into one.
        history::requireHistory(*db);
        history::makeMonthsAhead(*db, today::date());
    } catch (const NaloError &e) {
        return failed(subject, e.detail().simplified());
    }
    return passed(subject, QStringLiteral("可以連上，資料表是這個程式的第 %1 版").arg(history::kSchemaVersion));
}

bool fontInstalled(const QString &family)
{
    // Kept in a variable because the pattern call gets a bare pointer into it; a temporary would
    // be gone too early.
    const QByteArray name = family.toUtf8();
    // The builders take a variable number of arguments, and the last nullptr marks the end of the
    // list.
    FcPattern *pattern = FcPatternBuild(nullptr, FC_FAMILY, FcTypeString, name.constData(), nullptr);
    FcObjectSet *wanted = FcObjectSetBuild(FC_FAMILY, nullptr);
    // FcFontList returns only fonts that match the family. FcFontMatch would offer the nearest
    // substitute and make a missing font look installed. The null configuration stands for the
    // current one.
    FcFontSet *fonts = FcFontList(nullptr, pattern, wanted);
    const bool found = fonts && fonts->nfont > 0;
    // The list, the object set and the pattern belong to the caller and must be freed here, after
    // found has been taken from the list.
    if (fonts)
        FcFontSetDestroy(fonts);
    FcObjectSetDestroy(wanted);
    FcPatternDestroy(pattern);
    return found;
}

Finding fontFinding()
{
    const QString subject = QStringLiteral("中文字型");
    // One family is enough, so the first one found ends the search.
    for (const QString &family : kChineseFonts)
        if (fontInstalled(family))
            return passed(subject, QStringLiteral("已安裝 %1").arg(family));
    return failed(subject,
                  QStringLiteral("沒有 %1 字型，畫面的中文會缺字或走樣").arg(kChineseFonts.join(QStringLiteral("、"))),
                  QStringLiteral("安裝 Debian 套件 fonts-noto-cjk"));
}

Finding translationFinding()
{
    const QString subject = QStringLiteral("中文按鈕翻譯");
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // The translator is loaded but not installed, so the check leaves the texts of the running
    // program alone. load() builds the file name from qtbase, the underscore and the locale.
    QTranslator translator;
    if (translator.load(QLocale(QLocale::Chinese, QLocale::Taiwan), QStringLiteral("qtbase"), QStringLiteral("_"),
                        folder))
        return passed(subject, QStringLiteral("已安裝 %1").arg(translator.filePath()));
    return failed(subject, QStringLiteral("%1 沒有 qtbase_zh_TW.qm，對話框的按鈕會是英文").arg(folder),
                  QStringLiteral("安裝 Debian 套件 qt6-translations-l10n"));
}

Finding backupFinding(const DoctorOptions &options)
{
    const QString subject = QStringLiteral("最近的備份");
    // An empty option means backup::kFolder. A relative folder is taken from the working folder,
    // while an absolute one is left as it is.
    const QString folder =
        QDir::current().absoluteFilePath(options.backupFolder.isEmpty() ? backup::kFolder : options.backupFolder);
    const QString remedy = QStringLiteral("每天以 cron 執行 naloctl backup（見 README 的 Install on a store PC）");
    const std::optional<QDateTime> last = backup::lastBackup(folder);
    // A missing or old backup is a Notice and not a failure, since the store itself still works.
    if (!last)
        return {Finding::Notice, subject, QStringLiteral("%1 裡還沒有 nalo.mdb 的備份").arg(folder), remedy};
    const QString when = last->toString(QStringLiteral("yyyy/MM/dd HH:mm"));
    const qint64 age = last->secsTo(options.now);
    // Exactly two days still passes. The text shows whole days rounded down: 216000 seconds, two
    // and a half days, reads as 2.
    if (age > kBackupAgeSeconds)
        return {Finding::Notice, subject, QStringLiteral("最近一次備份是 %1 天前（%2）").arg(age / 86400).arg(when),
                remedy};
    return passed(subject, QStringLiteral("%1，在 %2").arg(when, folder));
}

} // namespace

// The store, its profile and nalosale.ini are looked for in the current folder, so the process
// must already be in the store's folder. Ages and the invoice period are judged by options.now.
QList<Finding> examineStore(const DoctorOptions &options)
{
    QList<Finding> findings;
    const QString big5Subject = QStringLiteral("Big5 字碼轉換");
    if (big5::available())
        findings << passed(big5Subject, QStringLiteral("windows-950-2000 可以使用"));
    else
        findings << failed(big5Subject, QStringLiteral("這個 Qt 沒有 Big5 (950) 字碼轉換，發票與檔案無法讀寫"),
                           QStringLiteral("安裝 Debian 的 Qt 6（以 ICU 建置的 libqt6core6）"));

    const QString storeSubject = QStringLiteral("門市資料庫 ") + kStoreFile;
    const QString profileSubject = QStringLiteral("門市資料");
    // Only looks: a check that took the write lock would wait for the sales screen's checkout.
    if (const std::optional<QString> problem = storeReadProblem()) {
        findings << failed(storeSubject, oneLine(*problem));
        findings << Finding{Finding::Skipped, profileSubject, QStringLiteral("門市資料庫無法開啟，沒有檢查"), {}};
    } else {
        // Reading works at this point, so a store that cannot be written still has its profile
        // checked below.
        if (const std::optional<QString> problem = storeWriteProblem())
            findings << failed(storeSubject, oneLine(*problem));
        else
            findings << passed(storeSubject,
                               QStringLiteral("%1 可以開啟與寫入").arg(QDir::current().absoluteFilePath(kStoreFile)));
        try {
            Connection store(kStoreFile);
            const ProfileTexts profile = loadProfile(store);
            // One profile problem is reported at a time: the seller number is compared with the
            // store only once checkProfile() has nothing to say.
            std::optional<ProfileProblem> bad = checkProfile(profile, AmountText::Exact);
            if (!bad)
                bad = checkSellerNumber(store, profile);
            if (bad)
                findings << failed(profileSubject, bad->reason,
                                   QStringLiteral("以「門市資料」視窗或 naloctl profile 修改"));
            else
                findings << passed(profileSubject,
                                   QStringLiteral("%1，攤位代號 %2").arg(profile[ShopName], profile[StallCode]));
        } catch (const NaloError &e) {
            findings << failed(profileSubject, e.detail(), QStringLiteral("以 naloctl profile 補上門市資料"));
        }
    }
    // A store in use is no fault and changes none of the other checks; it matters to someone about
    // to restore a backup.
    if (StoreFolderLock::inUse(QDir::currentPath()))
        findings << Finding{Finding::Notice, QStringLiteral("門市資料夾"),
                            QStringLiteral("銷售程式或 naloctl 的工作正開著門市資料庫"),
                            QStringLiteral("要還原備份（naloctl restore）時請先結束它們")};
    // A computer that is not the head office gets no line about the merge database at all, not
    // even Skipped.
    if (isHeadOffice()) {
        const QString subject = QStringLiteral("合併資料庫 ") + kMergeFile;
        if (const std::optional<QString> problem = mergeFileProblem())
            findings << failed(subject, oneLine(*problem));
        else
            findings << passed(subject, QStringLiteral("這台是總公司，合併資料庫可以使用"));
    }

    const QString iniSubject = QStringLiteral("裝置設定 ") + DeviceMap::kFile;
    // Stays empty when nalosale.ini cannot be read, and the code below must test it before use. A
    // missing file is no error: the defaults apply and the finding says so.
    std::optional<DeviceMap> map;
    try {
        map = DeviceMap::load();
        findings << passed(iniSubject, QFileInfo::exists(DeviceMap::kFile)
                                           ? QStringLiteral("已讀取")
                                           : QStringLiteral("沒有這個檔案，使用預設的裝置與資料夾"));
    } catch (const NaloError &e) {
        findings << failed(iniSubject, e.detail(), QStringLiteral("請修正或移走這個檔案（格式見 README）"));
    }
    if (map) {
        // An empty LPT1= means the computer has no such printer, so the result is Skipped and not
        // Failed. The COM ports below follow the same rule.
        findings << (map->hasLpt1() ? lptFinding(map->lpt1())
                                    : Finding{Finding::Skipped,
                                              QStringLiteral("發票印表機 LPT1"),
                                              QStringLiteral("%1 的 LPT1= 是空的：這台電腦沒有紙本發票印表機，"
                                                             "收銀機發票不能開立")
                                                  .arg(DeviceMap::kFile),
                                              {}});
        // Asked again because einvoiceSetupFindings() opens the store outside a try block. An
        // unreadable store has been reported above and must not reach it.
        if (!storeReadProblem())
            findings << einvoiceSetupFindings(*map, options.now.date());
        for (const int port : {1, 2})
            findings << (map->hasCom(port) ? comFinding(port, map->com(port))
                                           : Finding{Finding::Skipped,
                                                     QStringLiteral("標籤印表機序列埠 COM%1").arg(port),
                                                     QStringLiteral("%1 的 COM%2= 是空的：這台電腦不用這個序列埠")
                                                         .arg(DeviceMap::kFile)
                                                         .arg(port),
                                                     {}});
        findings << folderFinding(QStringLiteral("匯出資料夾"), QStringLiteral("export"), map->exportFolder());
        findings << folderFinding(QStringLiteral("轉檔資料夾"), QStringLiteral("conversion"), map->conversionFolder());
        // nullopt, when no history database is set, adds no line.
        if (const std::optional<Finding> history = historyFinding(*map))
            findings << *history;
    } else {
        findings << Finding{
            Finding::Skipped, QStringLiteral("裝置與資料夾"), QStringLiteral("裝置設定檔無法讀取，沒有檢查"), {}};
    }

    // Runs whether or not the settings were read: an empty map leaves out the head office half,
    // and the stall half needs no map.
    findings << einvoiceFindings(map, options.now);
    // These three need neither the database nor the settings, so they are reported even when both
    // could not be read.
    findings << fontFinding() << translationFinding() << backupFinding(options);
    return findings;
}

} // namespace nalo::setup
