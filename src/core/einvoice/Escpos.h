#pragma once

#include <QByteArray>

// The bytes a receipt printer speaking ESC/POS takes: a 1-bit picture, the cut, the cash drawer.
namespace nalo::einvoice::escpos {

// ESC @: forget earlier modes.
QByteArray initialize();
// GS v 0 commands for a picture of widthDots (a multiple of 8) by rows.size() / (widthDots / 8) rows,
// one bit a dot, most significant bit leftmost, 1 black; sent in bands of at most 256 rows, which
// every printer's buffer takes.
QByteArray raster(const QByteArray &rows, int widthDots);
// Feed past the cutter and cut (GS V 66 0).
QByteArray cut();
// Pulse the drawer on pin 2 (ESC p 0 25 250).
QByteArray drawerKick();

// The picture back from printer bytes: every GS v 0 band stacked, in the same form raster() takes;
// widthDots gets its width. Other commands are passed over. For tests and the proof's check.
QByteArray rasterRows(const QByteArray &bytes, int *widthDots);

} // namespace nalo::einvoice::escpos
