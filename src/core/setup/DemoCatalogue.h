#pragma once

#include <QList>
#include <QString>

// The demo store's catalogue: what a computer-peripheral stall sells, by category, as bases (a product
// and its price in 元) and variants (a colour, a size, a capacity and its share of the price). The
// demo store draws its products from every pairing of a group's bases and variants.
namespace nalo::demo {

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

QList<Category> catalogue();

} // namespace nalo::demo
