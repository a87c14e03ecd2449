/*
 * Checks the store profile's rules and its database writes through checkProfile, loadProfile,
 * saveProfile and setStallCode. The table test replaces one field of a profile that passes, so a
 * refusal can come only from that field. The tests that save use a store of their own and read its
 * tables directly, so a mistake shared by saving and loading still shows. A refused text comes
 * back as a ProfileProblem, while a missing profile row is thrown as an error; either way the
 * profile and the sales must stay as they were.
 */
#include "ErrorNumber.h"
#include "TestStore.h"
#include "setup/StoreProfile.h"
#include "shared/NaloError.h"
#include "shared/Today.h"

#include <QtTest>

using namespace nalo;
using namespace nalo::setup;

namespace {

// The sample store's profile as the editor shows it.
ProfileTexts sampleTexts()
{
    // Every text here passes checkProfile under both readings of the amount, which the table test
    // relies on. The order is that of the profile table's columns, so the stall code is at index
    // 7.
    return {"測試門市", "02-2345-6789", "02-2345-6790", "台北市信義區松仁路1號", "王店長", "A01", "2000",
            "2",        "12345675"};
}

QStringList profileRow(const test::TestStore &store)
{
    // Taken as text, so a NULL and an empty string look the same here. With no row at all,
    // value(0) gives an empty list and so does this function.
    QStringList row;
    for (const QVariant &value : store.rows("門市資料表").value(0))
        row << value.toString();
    return row;
}

QStringList stallCodes(const test::TestStore &store)
{
    QStringList codes;
    // Index 16 is 攤位代號 by position, so a column added before it in 銷售主檔 would shift this to
    // another field.
    for (const QVariantList &row : store.rows("銷售主檔"))
        codes << row[16].toString();
    return codes;
}

} // namespace

class tst_StoreProfile : public QObject {
    Q_OBJECT
private slots:
    void checks_data()
    {
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("amount");     // AmountText
        QTest::addColumn<int>("refused");    // the field refused, or -1
        QTest::addColumn<QString>("prompt"); // a part of the editor's message

        // The table carries the enum as int, because QFETCH must name the column's exact type;
        // checks() casts it back.
        const int typed = int(AmountText::Typed);
        const int exact = int(AmountText::Exact);
        const QString stallPrompt = "  攤位代號設定錯誤,攤位代號範圍為 2 ~ 9  ";
        QTest::newRow("stall 1") << int(StallCode) << "1" << typed << int(StallCode) << stallPrompt;
        QTest::newRow("stall 0") << int(StallCode) << "0" << typed << int(StallCode) << stallPrompt;
        QTest::newRow("stall letter") << int(StallCode) << "a" << typed << int(StallCode) << stallPrompt;
        QTest::newRow("stall empty") << int(StallCode) << "" << typed << int(StallCode) << stallPrompt;
        QTest::newRow("stall two digits") << int(StallCode) << "23" << typed << int(StallCode) << stallPrompt;
        QTest::newRow("stall 2") << int(StallCode) << "2" << typed << -1 << "";
        QTest::newRow("stall 9") << int(StallCode) << "9" << typed << -1 << "";
        QTest::newRow("store code blank") << int(StoreCode) << "A 1" << typed << int(StoreCode) << "空白";
        QTest::newRow("store code ideographic blank") << int(StoreCode) << "A　1" << typed << int(StoreCode) << "空白";
        QTest::newRow("store code slash") << int(StoreCode) << "A/1" << typed << int(StoreCode) << "/";
        QTest::newRow("store code backslash") << int(StoreCode) << "A\\1" << typed << int(StoreCode) << "\\";
        QTest::newRow("store code of 5") << int(StoreCode) << "A0001" << typed << int(StoreCode) << "4 個字元";
        // The limit counts Big5 bytes, not characters: these three characters take 6 bytes and are
        // refused, while the two of the next row take 4 and pass.
        QTest::newRow("store code of 6 bytes") << int(StoreCode) << "板橋店" << typed << int(StoreCode) << "4 個字元";
        QTest::newRow("store code of 4 bytes") << int(StoreCode) << "板橋" << typed << -1 << "";
        QTest::newRow("store code empty") << int(StoreCode) << "" << typed << -1 << "";
        QTest::newRow("name outside Big5") << int(ShopName) << "店😀" << typed << int(ShopName) << "公司名稱";
        QTest::newRow("manager with the euro sign") << int(Manager) << "王€" << typed << -1 << ""; // € is A3E1
        QTest::newRow("address outside Big5") << int(Address) << "台北市한路" << typed << int(Address) << "公司地址";
        // Typed lets through text that is not a number, and Exact refuses the same text; the two
        // pairs of rows here show both sides. A negative amount is refused even as Typed.
        QTest::newRow("float of letters typed") << int(PettyCash) << "abc" << typed << -1 << "";
        QTest::newRow("float of letters exact") << int(PettyCash) << "abc" << exact << int(PettyCash) << "零找金餘額";
        QTest::newRow("float with a sign typed") << int(PettyCash) << "1500元" << typed << -1 << "";
        QTest::newRow("float with a sign exact")
            << int(PettyCash) << "1500元" << exact << int(PettyCash) << "零找金餘額";
        QTest::newRow("float negative") << int(PettyCash) << "-5" << typed << int(PettyCash) << "零找金餘額";
        QTest::newRow("float exact") << int(PettyCash) << " 1500.5 " << exact << -1 << "";
        QTest::newRow("tax number short") << int(TaxNumber) << "1234" << typed << int(TaxNumber) << "統一編號";
        QTest::newRow("tax number letters") << int(TaxNumber) << "1234567A" << typed << int(TaxNumber) << "統一編號";
        QTest::newRow("tax number none") << int(TaxNumber) << "" << typed << -1 << "";
        const QString control = "控制字元";
        QTest::newRow("name with a form feed") << int(ShopName) << "板橋\f門市" << typed << int(ShopName) << control;
        QTest::newRow("address with ESC") << int(Address) << "台北市\x1b@" << typed << int(Address) << control;
        // The length of 8 is given because the text would otherwise end at the NUL, leaving just
        // "02".
        QTest::newRow("phone with NUL") << int(Phone) << QString::fromUtf8("02\0-1234", 8) << typed << int(Phone)
                                        << control;
        QTest::newRow("manager with DEL") << int(Manager) << "王\x7f" << typed << int(Manager) << control;
        QTest::newRow("fax with a tab") << int(Fax) << "02\t1234" << typed << int(Fax) << control;
        QTest::newRow("store code with ESC") << int(StoreCode) << "A\x1b" << typed << int(StoreCode) << control;
        // What an e-invoice's message can carry: longer would take a number and never be filed.
        QTest::newRow("name of 60") << int(ShopName) << QString(60, u'店') << typed << -1 << "";
        // Counted in characters, unlike the store code: the 60 of 店 in the row before are 120
        // bytes in Big5 and still pass.
        QTest::newRow("name of 61") << int(ShopName) << QString(61, u'店') << typed << int(ShopName) << "最多 60 個字";
        QTest::newRow("address of 101") << int(Address) << QString(101, u'路') << typed << int(Address)
                                        << "最多 100 個字";
        QTest::newRow("phone of 27") << int(Phone) << QString(27, u'2') << typed << int(Phone) << "最多 26 個字";
        // Three bytes, so within the length limit. A line feed is also white space to Qt, yet the
        // message must name a control character and not a blank.
        QTest::newRow("store code with a line feed") << int(StoreCode) << "A\n1" << typed << int(StoreCode) << control;
    }

    void checks()
    {
        QFETCH(int, field);
        QFETCH(QString, text);
        QFETCH(int, amount);
        QFETCH(int, refused);
        QFETCH(QString, prompt);
        ProfileTexts texts = sampleTexts();
        texts[field] = text;
        const std::optional<ProfileProblem> problem = checkProfile(texts, AmountText(amount));
        // -1 stands for an accepted text. The return is needed because the checks below read the
        // problem, which is empty here.
        if (refused < 0) {
            QVERIFY2(!problem, problem ? qPrintable(problem->message.prompt) : "");
            return;
        }
        QVERIFY(problem);
        QCOMPARE(problem->field, refused);
        QVERIFY2(problem->message.prompt.contains(prompt), qPrintable(problem->message.prompt));
        QCOMPARE(problem->message.title, QString("錯誤"));
        QCOMPARE(problem->message.icon, BoxIcon::Stop);
        QVERIFY(!problem->reason.isEmpty());
    }

    void theStallCodeIsCheckedFirst()
    {
        ProfileTexts texts = sampleTexts();
        texts[ShopName] = "店😀";
        texts[StallCode] = "1";
        // Both texts are wrong, and the shop name comes first in the profile, so the answer shows
        // the order of the checks and not that of the fields.
        QCOMPARE(checkProfile(texts, AmountText::Typed)->field, int(StallCode));
        QCOMPARE(checkProfile(texts, AmountText::Typed)->message.prompt,
                 QString("  攤位代號設定錯誤,攤位代號範圍為 2 ~ 9  "));
    }

    void saveWritesTheNineFieldsAsTyped()
    {
        test::TestStore store;
        store.insertSale({{"攤位代號", "2"}});
        // The shop name keeps its outer blanks, while the float goes through a number, so "
        // 250.5" comes back as "250.5".
        ProfileTexts texts = {" 新店名 ", "03-1111", "03-2222", "桃園市中正路 5 號", "李經理", "B9",
                              "  250.5",  "4",       ""};
        const ProfileSave done = saveProfile(store.db(), texts, AmountText::Typed);
        QVERIFY(!done.problem);
        QCOMPARE(profileRow(store), (QStringList{" 新店名 ", "03-1111", "03-2222", "桃園市中正路 5 號", "李經理", "B9",
                                                 "250.5", "4", ""}));
        QCOMPARE(done.saved.店別, QString(" 新店名 "));
        QCOMPARE(done.saved.地區等級, QString("B9"));
        QCOMPARE(done.saved.零用金餘額, 250.5);
        QCOMPARE(done.saved.攤位代號, QString("4"));
        QCOMPARE(done.saved.統一編號, QString());
        QCOMPARE(stallCodes(store), QStringList{"2"}); // the sales keep theirs

        // The editor reads back what was saved; a float of letters is saved as 0.
        texts = loadProfile(store.db());
        QCOMPARE(texts[PettyCash], QString("250.5"));
        texts[PettyCash] = "abc";
        QCOMPARE(saveProfile(store.db(), texts, AmountText::Typed).saved.零用金餘額, 0.0);
        QCOMPARE(loadProfile(store.db())[PettyCash], QString("0"));

        // Refused: nothing is written.
        texts[StallCode] = "1";
        const QStringList before = profileRow(store);
        QVERIFY(saveProfile(store.db(), texts, AmountText::Typed).problem);
        QCOMPARE(profileRow(store), before);

        // With the sales rewritten, in the same save.
        texts[StallCode] = "7";
        // The fourth argument asks for the sales as well. The sale holds 2 while the profile held
        // 4, so the rewrite must not look for the profile's old code.
        QVERIFY(!saveProfile(store.db(), texts, AmountText::Typed, true).problem);
        QCOMPARE(profileRow(store)[7], QString("7"));
        QCOMPARE(stallCodes(store), QStringList{"7"});
    }

    void theStallCodeGoesIntoTheProfileAndEverySale()
    {
        test::TestStore store;
        // The three sales differ in day, in 沖銷欄 and in the sign of the price, so a rewrite limited
        // by one of these would miss a sale.
        today::set(QDate(2024, 3, 14));
        store.insertSale({{"交易日期", today::shortText()}});
        store.insertSale({{"交易日期", today::shortText()}, {"沖銷欄", "Y"}});
        today::set(QDate(2024, 3, 15));
        store.insertSale({{"交易日期", today::shortText()}, {"沖銷欄", "C"}, {"價格", -100}});
        today::set(QDate());

        QVERIFY(!setStallCode(store.db(), "3"));
        QCOMPARE(stallCodes(store), (QStringList{"3", "3", "3"}));
        QCOMPARE(profileRow(store)[7], QString("3"));

        // A refused code must change neither table: both still hold the 3 of the call before.
        const std::optional<ProfileProblem> refused = setStallCode(store.db(), "1");
        QVERIFY(refused);
        QCOMPARE(refused->message.prompt, QString("  攤位代號設定錯誤,攤位代號範圍為 2 ~ 9  "));
        QCOMPARE(stallCodes(store), (QStringList{"3", "3", "3"}));
        QCOMPARE(profileRow(store)[7], QString("3"));

        // With no sale to update the call still succeeds: zero changed rows in 銷售主檔 is not an
        // error, unlike a missing profile row.
        store.exec("DELETE FROM 銷售主檔");
        QVERIFY(!setStallCode(store.db(), "9"));
        QCOMPARE(profileRow(store)[7], QString("9"));
    }

    void withoutAProfileRowNothingIsWritten()
    {
        test::TestStore store;
        store.insertSale({{"攤位代號", "2"}});
        store.exec("DELETE FROM 門市資料表");
        QCOMPARE(test::errorNumber([&] { loadProfile(store.db()); }), err::NoCurrentRow);
        QCOMPARE(test::errorNumber([&] { setStallCode(store.db(), "5"); }), err::NoCurrentRow);
        // The true matters: it brings the sales into the save, so the check below also shows that
        // no change to them outlives the error.
        QCOMPARE(test::errorNumber([&] { saveProfile(store.db(), sampleTexts(), AmountText::Typed, true); }),
                 err::NoCurrentRow);
        QCOMPARE(stallCodes(store), QStringList{"2"});
    }
};

QTEST_GUILESS_MAIN(tst_StoreProfile)
#include "tst_StoreProfile.moc"
