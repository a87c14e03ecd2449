#pragma once

#include "platform/SerialLine.h"
#include "products/Labels.h"

#include <functional>

// Sending labels to the label printer over an open serial line, character by character, waiting for
// the printer's DSR before each one and stopping at the next character once cancelled.
namespace nalo::products {

// The serial line settings of the label printer, with RTS/CTS handshaking.
inline const QString kLabelPortSettings = QStringLiteral("9600,N,8,1");

// How a run lets the world in while it sends: the window handles its events (a click on 取消 among
// them), naloctl its Ctrl+C.
class SendPace {
public:
    virtual ~SendPace() = default;
    // Let pending events through, before every character and after every line.
    virtual void pump() = 0;
    // About a second while the printer holds DSR low, events let through; may end early on a cancel.
    virtual void waitForPrinter() = 0;
    virtual bool cancelled() const = 0;
};

// sendLabelCommands: one command line, character by character (one byte for ASCII, two for a Chinese
// character). Before each: pending events, then the DSR wait, which a cancel ends; after each, a
// cancel stops the line. False when it stopped for a cancel. Failures of the line throw NaloError.
bool sendLabelCommands(SerialLine &line, SendPace &pace, const QString &command);

struct RunResult {
    int sent = 0; // labels of which all eleven lines went out
    bool cancelled = false;
};

// A run of count labels: lines 1 to 11 count times, labelSent(i) after the eleventh line of label i,
// then line 1 once more (cut after its first character when the run was cancelled, as the cancel is
// still set). The line must be open; it is left open.
RunResult sendLabels(SerialLine &line, SendPace &pace, const LabelCommands &cmds, int count,
                     const std::function<void(int)> &labelSent = {});

} // namespace nalo::products
