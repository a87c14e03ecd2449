#include "DemoStore.h"

#include "Big5.h"
#include "Connection.h"
#include "DeviceMap.h"
#include "NaloError.h"
#include "Numbers.h"
#include "Schema.h"
#include "Today.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>

namespace nalo {

namespace {

constexpr std::uint32_t kSeed = 20030512;
constexpr int kNameChars = 15; // the name field of pnmaster.txt
constexpr int kNameBytes = 20; // 商品名稱 of 銷售主檔 and of the daily export

// The generator is std::mt19937 used raw: its sequence is fixed by the standard, the library's
// distributions are not.
class Dice {
public:
    explicit Dice(std::uint32_t seed) : m_engine(seed) {}
    int below(int n) { return int(m_engine() % std::uint32_t(n)); }
    int between(int low, int high) { return low + below(high - low + 1); }
    bool oneIn(int n) { return below(n) == 0; }

private:
    std::mt19937 m_engine;
};

struct Item {
    QString text;
    double factor; // price of a base in 元, or the variant's share of it
};

struct Group {
    QList<Item> bases;
    QList<Item> variants;
    QString separator = QStringLiteral(" ");
};

struct Category {
    QString code;   // 商品類別
    QString prefix; // of 產品編號
    QList<Group> groups;
};

QList<Item> colours()
{
    return {{"黑色", 1}, {"白色", 1},    {"灰色", 1}, {"銀色", 1.05}, {"藍色", 1},
            {"紅色", 1}, {"粉紅", 1.05}, {"綠色", 1}, {"紫色", 1.05}, {"金色", 1.1}};
}

QList<Item> few(const QList<Item> &items, int n)
{
    return items.mid(0, n);
}

// Bases made of every pairing of two lists ("27吋" and "IPS" give "27吋 IPS").
QList<Item> pairs(const QList<Item> &first, const QList<Item> &second, const QString &separator = QStringLiteral(" "))
{
    QList<Item> result;
    for (const Item &a : first)
        for (const Item &b : second)
            result.append({a.text + separator + b.text, a.factor * b.factor});
    return result;
}

// clang-format off: the catalogue reads as a table
QList<Category> catalogue()
{
    const QList<Item> capacities = {{"8GB", 0.5},   {"16GB", 0.6},  {"32GB", 0.8},  {"64GB", 1},
                                    {"128GB", 1.7}, {"256GB", 3.0}, {"512GB", 5.5}, {"1TB", 10}};
    const QList<Item> disks = {{"240GB", 0.5}, {"256GB", 0.55}, {"480GB", 0.8}, {"500GB", 0.85}, {"512GB", 0.9},
                               {"1TB", 1.4},   {"2TB", 2.4},    {"4TB", 4.2},   {"8TB", 7.5}};
    const QList<Item> lengths = {{"0.5M", 0.7}, {"1M", 0.8},  {"1.5M", 0.9}, {"2M", 1},   {"3M", 1.2},
                                 {"5M", 1.6},   {"10M", 2.6}, {"15M", 3.5},  {"20M", 4.4}};
    const QList<Item> sizes = {{"21.5吋", 0.7}, {"23.8吋", 0.85}, {"24吋", 0.9}, {"27吋", 1.2},
                               {"28吋", 1.4},   {"32吋", 1.8},    {"34吋", 2.2}};
    const QList<Item> watts = {{"20W", 0.6}, {"30W", 0.8}, {"45W", 1}, {"65W", 1.3}, {"100W", 1.8}, {"120W", 2.1}};

    return {
        {"MOUSE",
         "MOU",
         {{{{"無線光學滑鼠", 390},
            {"有線光學滑鼠", 190},
            {"藍牙靜音滑鼠", 590},
            {"電競滑鼠", 890},
            {"人體工學滑鼠", 790},
            {"迷你無線滑鼠", 350},
            {"垂直滑鼠", 690},
            {"軌跡球滑鼠", 1290},
            {"充電式無線滑鼠", 490},
            {"雙模無線滑鼠", 650},
            {"靜音有線滑鼠", 250},
            {"藍牙簡報器", 690},
            {"筆電用迷你滑鼠", 290},
            {"電競有線滑鼠", 690},
            {"藍牙無線滑鼠", 490},
            {"超薄無線滑鼠", 450},
            {"電競無線滑鼠", 1290},
            {"兒童滑鼠", 250},
            {"靜音藍牙滑鼠", 550}},
           colours()},
          {{{"電競滑鼠墊", 290}, {"止滑滑鼠墊", 99}, {"護腕滑鼠墊", 190}, {"RGB發光滑鼠墊", 590}, {"皮革滑鼠墊", 350}},
           {{"S", 0.8}, {"M", 1}, {"L", 1.3}, {"XL", 1.7}, {"XXL", 2.1}}}}},
        {"KEYBOARD",
         "KBD",
         {{{{"有線薄膜鍵盤", 290},
            {"無線薄膜鍵盤", 490},
            {"藍牙超薄鍵盤", 790},
            {"無線鍵鼠組", 690},
            {"有線鍵鼠組", 390},
            {"防水矽膠鍵盤", 250},
            {"數字鍵盤", 290},
            {"電競薄膜鍵盤", 890},
            {"折疊藍牙鍵盤", 990},
            {"靜音無線鍵盤", 590},
            {"平板藍牙鍵盤", 890},
            {"多媒體鍵盤", 450}},
           colours()},
          {{{"機械式鍵盤", 1590},
            {"87鍵機械式鍵盤", 1690},
            {"60%機械式鍵盤", 1890},
            {"RGB機械式鍵盤", 2290},
            {"無線機械式鍵盤", 2690},
            {"電競機械式鍵盤", 2490}},
           {{"青軸", 1}, {"紅軸", 1}, {"茶軸", 1}, {"黑軸", 1}, {"銀軸", 1.05}, {"靜音紅軸", 1.1}}},
          {{{"鍵盤保護膜", 99}, {"鍵帽組", 490}, {"木質手托", 390}}, {{"全尺寸", 1}, {"87鍵", 0.9}, {"筆電用", 0.8}}}}},
        {"STORAGE",
         "STO",
         {{{{"USB2.0隨身碟", 190},
            {"USB3.0隨身碟", 250},
            {"USB3.2隨身碟", 320},
            {"Type-C隨身碟", 350},
            {"雙頭隨身碟", 390},
            {"金屬隨身碟", 290},
            {"旋轉隨身碟", 220},
            {"迷你隨身碟", 260},
            {"OTG隨身碟", 330}},
           capacities},
          {{{"microSD記憶卡", 220},
            {"SD記憶卡", 240},
            {"高速SD記憶卡", 390},
            {"監控專用記憶卡", 320},
            {"行車專用記憶卡", 300},
            {"CF記憶卡", 690}},
           capacities},
          {{{"2.5吋外接硬碟", 1890},
            {"3.5吋外接硬碟", 2290},
            {"防震外接硬碟", 2190},
            {"外接式SSD", 2490},
            {"M.2固態硬碟", 1990},
            {"SATA固態硬碟", 1690},
            {"NVMe固態硬碟", 2190},
            {"桌上型硬碟", 1690}},
           disks},
          {{{"2.5吋硬碟外接盒", 390},
            {"M.2外接盒", 690},
            {"多合一讀卡機", 290},
            {"USB讀卡機", 190},
            {"硬碟拷貝機", 1290},
            {"硬碟外接座", 890}},
           {{"USB3.0", 1}, {"Type-C", 1.2}, {"黑色", 1}, {"白色", 1}, {"鋁合金", 1.3}}}}},
        {"MONITOR",
         "MON",
         {{pairs(sizes, {{"IPS", 1.1}, {"VA", 1}, {"TN", 0.9}}),
           {{"液晶螢幕", 4290}, {"曲面螢幕", 5290}, {"電競螢幕", 5990}, {"4K螢幕", 7990}, {"護眼螢幕", 4690}}},
          {{{"單螢幕支架", 890},
            {"雙螢幕支架", 1690},
            {"螢幕增高架", 490},
            {"螢幕掛燈", 990},
            {"螢幕防窺片", 790},
            {"螢幕防藍光片", 690}},
           sizes}}},
        {"CABLE",
         "CBL",
         {{{{"HDMI線", 190},      {"DP線", 250},        {"VGA線", 150},      {"DVI線", 220},      {"USB-C充電線", 200},
            {"Micro USB線", 120}, {"USB延長線", 150},   {"網路線Cat5e", 90}, {"網路線Cat6", 120}, {"網路線Cat7", 190},
            {"音源線3.5mm", 120}, {"印表機USB線", 130}, {"光纖音源線", 220}, {"HDMI延長線", 250}, {"Type-C傳輸線", 220},
            {"USB-A轉C線", 180},  {"扁平網路線", 110},  {"USB-C對C線", 250}, {"8K HDMI線", 490},  {"喇叭線", 90},
            {"電源線", 120},      {"SATA線", 80},       {"USB-B線", 110}},
           lengths},
          {{{"HDMI轉VGA", 290},
            {"Type-C轉HDMI", 490},
            {"Type-C轉網孔", 450},
            {"DP轉HDMI", 350},
            {"USB轉RS232", 390},
            {"Type-C轉3.5mm", 250},
            {"Mini DP轉HDMI", 320},
            {"USB轉VGA", 690}},
           {{"轉接頭", 1}, {"轉接線", 1.1}, {"轉換器", 1.3}}}}},
        {"AUDIO",
         "AUD",
         {{{{"耳罩式耳機", 690},  {"入耳式耳機", 290},    {"藍牙耳機", 890},      {"真無線藍牙耳機", 1290},
            {"頭戴式耳麥", 590},  {"電競耳麥", 1190},     {"抗噪藍牙耳機", 2490}, {"運動藍牙耳機", 990},
            {"骨傳導耳機", 1890}, {"USB耳麥", 690},       {"USB喇叭", 390},       {"2.1聲道喇叭", 1290},
            {"藍牙喇叭", 890},    {"桌上型麥克風", 990},  {"領夾式麥克風", 490},  {"電腦喇叭", 450},
            {"重低音喇叭", 1590}, {"防水藍牙喇叭", 1190}, {"兒童耳機", 390},      {"耳掛式耳機", 350},
            {"電競喇叭", 1490},   {"聲霸喇叭", 2990},     {"會議麥克風", 1990},   {"直播麥克風", 1690}},
           colours()}}},
        {"NETWORK",
         "NET",
         {{{{"無線網卡", 390},
            {"USB無線網卡", 350},
            {"PCIe無線網卡", 890},
            {"無線路由器", 1290},
            {"網狀路由器", 2990},
            {"無線基地台", 1590},
            {"訊號延伸器", 790},
            {"旅行用路由器", 990}},
           {{"N150", 0.5},
            {"N300", 0.6},
            {"AC600", 0.8},
            {"AC1200", 1},
            {"AC1900", 1.4},
            {"AX1800", 1.6},
            {"AX3000", 2},
            {"AX5400", 2.8}}},
          {{{"5埠交換器", 390}, {"8埠交換器", 590}, {"16埠交換器", 1490}, {"24埠交換器", 2490}},
           {{"百兆", 0.7}, {"Gigabit", 1}, {"塑膠殼", 0.9}, {"金屬殼", 1.2}, {"網管型", 2.5}}},
          {{{"USB網路卡", 390}, {"藍牙接收器", 290}, {"PoE供電器", 690}, {"網路測試器", 490}, {"網路壓線鉗", 390}},
           {{"USB3.0", 1}, {"Type-C", 1.1}, {"Gigabit", 1.2}, {"標準型", 0.9}}}}},
        {"POWER",
         "PWR",
         {{{{"行動電源", 490},
            {"快充行動電源", 790},
            {"磁吸行動電源", 990},
            {"無線充行動電源", 1090},
            {"迷你行動電源", 590},
            {"LED行動電源", 690}},
           {{"5000mAh", 0.7}, {"10000mAh", 1}, {"20000mAh", 1.5}, {"30000mAh", 2}}},
          {{{"USB充電器", 290},
            {"PD快充頭", 490},
            {"氮化鎵快充頭", 790},
            {"車用充電器", 390},
            {"無線充電板", 590},
            {"多孔充電站", 990}},
           watts},
          {{{"3座延長線", 290},
            {"4座延長線", 350},
            {"6座延長線", 450},
            {"8座延長線", 590},
            {"防雷延長線", 550},
            {"USB延長線插座", 690}},
           {{"1.2M", 0.9}, {"1.8M", 1}, {"2.7M", 1.15}, {"4.5M", 1.4}, {"6M", 1.6}}},
          {{{"不斷電系統", 2990}, {"在線式不斷電系統", 9990}},
           {{"500VA", 0.8}, {"650VA", 0.9}, {"1000VA", 1.3}, {"1500VA", 1.8}, {"2000VA", 2.4}, {"3000VA", 3.5}}},
          {{{"電源供應器", 1690}, {"金牌電源供應器", 2490}, {"模組化電源", 2990}},
           {{"450W", 0.7}, {"550W", 0.8}, {"650W", 1}, {"750W", 1.2}, {"850W", 1.4}, {"1000W", 1.8}}}}},
        {"PRINTER",
         "PRN",
         {{{{"噴墨印表機", 2990},
            {"雷射印表機", 3990},
            {"彩色雷射印表機", 8990},
            {"噴墨複合機", 4490},
            {"雷射複合機", 6990},
            {"標籤印表機", 2490},
            {"熱感印表機", 3290},
            {"相片印表機", 3990}},
           {{"A4", 1}, {"A3", 1.8}, {"無線", 1.2}, {"雙面", 1.3}, {"有線", 0.95}}},
          {{{"相容墨水匣", 390},
            {"相容碳粉匣", 990},
            {"連續供墨墨水", 250},
            {"補充墨水", 150},
            {"原廠規格墨水匣", 690}},
           {{"黑色", 1}, {"紅色", 1.1}, {"藍色", 1.1}, {"黃色", 1.1}, {"彩色", 1.4}}},
          {{{"光面相片紙", 190},
            {"霧面相片紙", 190},
            {"A4影印紙", 150},
            {"標籤貼紙", 220},
            {"熱感紙捲", 120},
            {"噴墨專用紙", 180}},
           {{"20張", 0.5}, {"50張", 1}, {"100張", 1.8}, {"500張", 7}}}}},
        {"CAMERA",
         "CAM",
         {{{{"網路攝影機", 890},
            {"廣角視訊鏡頭", 1290},
            {"行車記錄器", 1990},
            {"機車行車記錄器", 2490},
            {"監視攝影機", 1490},
            {"無線監視器", 1690},
            {"運動攝影機", 2990},
            {"實物投影機", 3990},
            {"寵物攝影機", 1290},
            {"門口攝影機", 1590}},
           {{"720P", 0.6}, {"1080P", 1}, {"2K", 1.4}, {"4K", 2}}},
          {{{"攝影機腳架", 390}, {"補光燈", 490}, {"環形補光燈", 690}}, {{"小型", 0.8}, {"中型", 1}, {"大型", 1.4}}}}},
        {"GAMEPAD",
         "GAM",
         {{{{"有線遊戲手把", 590},
            {"無線遊戲手把", 990},
            {"藍牙遊戲手把", 1090},
            {"賽車方向盤", 3990},
            {"飛行搖桿", 2490},
            {"手機遊戲手把", 790},
            {"格鬥搖桿", 2990},
            {"手把充電座", 490},
            {"電競桌墊", 590},
            {"耳機掛架", 390},
            {"手把保護套", 250},
            {"電競手套", 290}},
           colours()}}},
        {"PCPART",
         "PCP",
         {{pairs({{"桌機記憶體", 1}, {"筆電記憶體", 1.05}, {"超頻記憶體", 1.4}},
                 {{"DDR3", 0.8}, {"DDR4", 1}, {"DDR5", 1.6}}),
           {{"4GB", 500}, {"8GB", 790}, {"16GB", 1390}, {"32GB", 2590}, {"64GB", 4990}}},
          {{{"CPU散熱器", 690},
            {"機殼風扇", 190},
            {"RGB機殼風扇", 390},
            {"水冷散熱器", 2490},
            {"散熱膏", 150},
            {"筆電散熱墊", 490},
            {"顯示卡支架", 290}},
           {{"9cm", 0.8}, {"12cm", 1}, {"14cm", 1.2}, {"黑色", 1}, {"白色", 1.05}}},
          {{{"電腦機殼", 1490}, {"玻璃側板機殼", 1990}, {"小型機殼", 1290}},
           {{"ATX", 1}, {"M-ATX", 0.85}, {"Mini-ITX", 0.9}, {"黑色", 1}, {"白色", 1.05}}}}},
        {"ACCESS",
         "ACC",
         {{{{"筆電包", 690},
            {"筆電後背包", 1290},
            {"筆電保護套", 390},
            {"防震內袋", 350},
            {"筆電支架", 590},
            {"筆電手提包", 890}},
           {{"13吋", 0.9}, {"14吋", 0.95}, {"15.6吋", 1}, {"17吋", 1.15}}},
          {{{"USB3.0集線器", 390}, {"Type-C集線器", 590}, {"帶電源集線器", 790}, {"Type-C擴充座", 1990}},
           {{"4埠", 1}, {"7埠", 1.5}, {"10埠", 2}}},
          {{{"螢幕清潔組", 150},
            {"鍵盤清潔膠", 99},
            {"除塵噴罐", 190},
            {"靜電除塵刷", 120},
            {"手機支架", 250},
            {"平板支架", 390},
            {"理線收納盒", 290}},
           {{"小", 0.8}, {"大", 1.2}, {"黑色", 1}, {"白色", 1}}}}},
        {"MOBILE",
         "MOB",
         {{{{"手機保護殼", 390},
            {"螢幕保護貼", 290},
            {"手機充電線", 190},
            {"自拍棒", 490},
            {"車用手機架", 450},
            {"手機指環架", 150},
            {"觸控筆", 590},
            {"平板保護套", 690},
            {"防水手機袋", 199},
            {"手機散熱器", 690},
            {"手機三腳架", 390},
            {"藍牙自拍器", 250}},
           colours()}}},
        {"OFFICE",
         "OFC",
         {{{{"碎紙機", 1990},
            {"護貝機", 1290},
            {"商用計算機", 390},
            {"條碼掃描器", 1490},
            {"收銀錢櫃", 2490},
            {"標籤機", 1690},
            {"裝訂機", 890},
            {"點鈔機", 3990}},
           {{"小型", 0.8}, {"中型", 1}, {"大型", 1.5}, {"家用", 0.9}, {"辦公用", 1.2}}}}},
        {"HOME",
         "HOM",
         {{{{"智慧插座", 490},
            {"智慧燈泡", 390},
            {"LED檯燈", 890},
            {"USB檯燈", 490},
            {"USB小風扇", 290},
            {"溫濕度計", 350},
            {"電子相框", 1990},
            {"USB暖手墊", 390}},
           colours()}}},
        {"MEDIA",
         "MED",
         {{{{"DVD+R 光碟片", 290},
            {"DVD-R 光碟片", 290},
            {"CD-R 光碟片", 190},
            {"BD-R 光碟片", 990},
            {"DVD+RW 光碟片", 450}},
           {{"10片", 0.3}, {"25片", 0.6}, {"50片", 1}, {"100片", 1.8}}},
          {{{"外接DVD燒錄機", 890}, {"外接藍光燒錄機", 2990}, {"光碟收納包", 190}}, few(colours(), 3)}}},
    };
}

// clang-format on

// Whole 元 as a stall prices them: in tens, a round hundred often one less (400 or 399).
double shelfPrice(double raw, Dice &dice)
{
    double price = std::max(10.0, std::round(raw / 10.0) * 10.0);
    if (price >= 200 && std::fmod(price, 100) == 0 && dice.oneIn(2))
        price -= 1;
    return price;
}

int ean13CheckDigit(const QString &twelve)
{
    int sum = 0;
    for (int i = 0; i < 12; ++i)
        sum += twelve.at(i).digitValue() * (i % 2 ? 3 : 1);
    return (10 - sum % 10) % 10;
}

int ean8CheckDigit(const QString &seven)
{
    int sum = 0;
    for (int i = 0; i < 7; ++i)
        sum += seven.at(i).digitValue() * (i % 2 ? 1 : 3);
    return (10 - sum % 10) % 10;
}

QString digits(Dice &dice, int count)
{
    QString text;
    for (int i = 0; i < count; ++i)
        text += QChar(u'0' + dice.below(10));
    return text;
}

QString ean13(Dice &dice)
{
    const QString twelve = QStringLiteral("471") + digits(dice, 9); // Taiwan's number range
    return twelve + QString::number(ean13CheckDigit(twelve));
}

QString ean8(Dice &dice)
{
    const QString seven = QStringLiteral("471") + digits(dice, 4);
    return seven + QString::number(ean8CheckDigit(seven));
}

// A text as a field of width characters, padded on the right; demo data never needs cutting.
QString field(const QString &text, int width)
{
    Q_ASSERT(text.size() <= width);
    return text.leftJustified(width, u' ', true);
}

QString number(double value, int width)
{
    return plainNumber(value).rightJustified(width, u' ', true);
}

bool fitsName(const QString &name)
{
    return name.size() <= kNameChars && big5::encodable(name) && big5::byteLength(name) <= kNameBytes;
}

void removeAll(const QStringList &paths)
{
    for (const QString &path : paths)
        QFile::remove(path);
}

} // namespace

StoreInfo DemoStore::profile()
{
    StoreInfo p;
    p.店別 = QStringLiteral("板橋文化店");
    p.門市電話 = QStringLiteral("02-2968-5520");
    p.門市傳真 = QStringLiteral("02-2968-5521");
    p.門市地址 = QStringLiteral("新北市板橋區文化路一段188號B1");
    p.地區等級 = QStringLiteral("A01");
    p.零用金餘額 = 2000;
    p.攤位代號 = QStringLiteral("2");
    p.統一編號 = QStringLiteral("12345675");
    return p;
}

QString DemoStore::manager()
{
    return QStringLiteral("陳美玲");
}

QList<DemoStore::Product> DemoStore::products(int count)
{
    struct Candidate {
        int category;
        QString name;
        double price;
    };
    const QList<Category> categories = catalogue();
    QList<Candidate> candidates;
    QSet<QString> names;
    for (int c = 0; c < categories.size(); ++c)
        for (const Group &group : categories[c].groups)
            for (const Item &base : group.bases)
                for (const Item &variant : group.variants) {
                    const QString name = base.text + group.separator + variant.text;
                    if (fitsName(name) && !names.contains(name)) {
                        names.insert(name);
                        candidates.append({c, name, base.factor * variant.factor});
                    }
                }
    if (candidates.size() < count)
        throw NaloError(err::InvalidArgument,
                        QStringLiteral("示範商品只有 %1 種，不夠 %2 筆").arg(candidates.size()).arg(count));

    Dice dice(kSeed);
    // Pick count of them, then keep the catalogue's order so the master reads by category.
    QList<int> order(candidates.size());
    std::iota(order.begin(), order.end(), 0);
    for (int i = order.size() - 1; i > 0; --i)
        std::swap(order[i], order[dice.below(i + 1)]);
    order.resize(count);
    std::sort(order.begin(), order.end());

    QSet<QString> numbers;
    QList<int> serials(categories.size(), 0);
    QList<Product> result;
    for (int index : order) {
        const Candidate &candidate = candidates[index];
        const Category &category = categories[candidate.category];
        QString partNumber;
        do // most boxes carry an EAN-13; the stall's own small items have five-digit numbers
            partNumber = dice.oneIn(12) ? QString::number(dice.between(10000, 99999)) : ean13(dice);
        while (numbers.contains(partNumber));
        numbers.insert(partNumber);

        Product p;
        p.料號 = field(partNumber, 15);
        p.商品名稱 = field(candidate.name, kNameChars);
        p.主供應商編號 = QStringLiteral("V%1").arg(10000 + (candidate.category + 1) * 100 + dice.between(1, 4));
        p.Top500 = dice.oneIn(4) ? QStringLiteral("Y") : QStringLiteral("N");
        p.建議售價 = shelfPrice(candidate.price, dice);
        p.商品成本 = std::round(p.建議售價 * dice.between(55, 80) / 100.0);
        p.安全量 = dice.between(1, 5) * 2;
        p.庫存量 = dice.oneIn(10) ? 0 : dice.between(1, 120);
        p.商品類別 = field(category.code, 8);
        p.產品編號 = field(
            QStringLiteral("%1-%2").arg(category.prefix).arg(++serials[candidate.category], 6, 10, QChar(u'0')), 20);
        result.append(p);
    }
    return result;
}

QList<DemoStore::Barcode> DemoStore::barcodes(const QList<Product> &products)
{
    Dice dice(kSeed + 1);
    QSet<QString> taken;
    for (const Product &p : products)
        taken.insert(p.料號.trimmed());
    QList<Barcode> result;
    // Every seventh product has been relabelled, a few of them with a short EAN-8.
    for (int i = 0; i < products.size(); i += 7) {
        QString code;
        do
            code = dice.oneIn(5) ? ean8(dice) : ean13(dice);
        while (taken.contains(code));
        taken.insert(code);
        result.append({code, products[i].料號.trimmed()});
    }
    return result;
}

QByteArray DemoStore::masterLine(const Product &p)
{
    // Head of the line by position: product code, part number, category, name.
    QString line = field(p.產品編號, 20) + u' ' + field(p.料號, 15) + QString(5, u' ') + field(p.商品類別, 8) + u' ' +
                   field(p.商品名稱, 15);
    // Tail counted from the line's end (96 characters, L-95 to L).
    line += number(p.商品成本, 8);                     // L-95 .. L-88
    line += number(std::round(p.建議售價 * 0.95), 10); // group price, not read
    line += number(p.建議售價, 9);                     // L-77 .. L-69
    line += QString(10, u' ');                         // L-68 .. L-59
    line += number(p.安全量, 6);                       // L-58 .. L-53
    line += u' ';                                      // L-52
    line += field(p.Top500, 1);                        // L-51
    line += field(u' ' + today::shortText(), 14);      // entry day at the head office, not read
    line += field(p.主供應商編號, 6);                  // L-36 .. L-31
    line += QString(10, u' ');                         // L-30 .. L-21
    line += number(p.庫存量, 6);                       // L-20 .. L-15
    line += field(QStringLiteral("PCS"), 15);          // unit, not read
    return big5::encode(line) + "\r\n";
}

DemoStore::Summary DemoStore::create(const QString &folder)
{
    const QList<Product> rows = products();
    const QList<Barcode> codes = barcodes(rows);

    const QDir dir(folder);
    const QString absolute = dir.absolutePath();
    if (!QDir().mkpath(absolute))
        throw NaloError(err::PathFileAccess, QStringLiteral("無法建立資料夾 %1").arg(absolute));
    const QFileInfo info(absolute);
    if (!info.isDir() || !info.isWritable())
        throw NaloError(err::PathFileAccess, QStringLiteral("資料夾 %1 無法寫入").arg(absolute));

    const QString store = dir.absoluteFilePath(kStoreFile);
    const QString master = dir.absoluteFilePath(QStringLiteral("pnmaster.txt"));
    const QString ini = dir.absoluteFilePath(DeviceMap::kFile);
    for (const QString &path : {store, master, ini})
        if (QFileInfo::exists(path))
            throw NaloError(err::PathFileAccess, QStringLiteral("%1 已經存在，不會覆寫").arg(path));

    const QStringList made = {store, store + QStringLiteral("-wal"), store + QStringLiteral("-shm"), master, ini};
    try {
        schema::createStoreFile(store, profile(), manager());
        {
            Connection connection(store);
            connection.inTransaction([&] {
                const QString day = today::shortText();
                for (const Product &p : rows)
                    connection.exec(QStringLiteral("INSERT INTO 料號主檔 VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                                    {p.料號, p.商品名稱, p.主供應商編號, p.Top500, p.庫存量, p.安全量, p.商品成本,
                                     p.建議售價, p.商品類別, day, p.產品編號});
                for (const Barcode &b : codes)
                    connection.exec(QStringLiteral("INSERT INTO 新產品編號 VALUES (?, ?)"), {b.產品條碼, b.舊條碼});
            });
        }

        QSaveFile file(master);
        if (!file.open(QIODevice::WriteOnly))
            throw NaloError(err::PathFileAccess, QStringLiteral("無法寫入 %1：%2").arg(master, file.errorString()));
        for (const Product &p : rows)
            file.write(masterLine(p));
        if (!file.commit())
            throw NaloError(err::PathFileAccess, QStringLiteral("無法寫入 %1：%2").arg(master, file.errorString()));

        for (const QString &sub : {QStringLiteral("export"), QStringLiteral("conversion")})
            if (!dir.mkpath(sub))
                throw NaloError(err::PathFileAccess,
                                QStringLiteral("無法建立資料夾 %1").arg(dir.absoluteFilePath(sub)));
        // Paths relative to the folder, so the demo store still works after it is moved or copied.
        DeviceMap::write(ini, QStringLiteral("lpt1.txt"), QStringLiteral("com1.txt"), QStringLiteral("com2.txt"),
                         QStringLiteral("export"), QStringLiteral("conversion"));
    } catch (...) {
        removeAll(made);
        throw;
    }
    return {absolute, int(rows.size()), int(codes.size())};
}

} // namespace nalo
