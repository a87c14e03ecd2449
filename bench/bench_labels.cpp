// A label run of 100 labels through the recording serial line, the printer always ready (no DSR
// waits): the time per label of sending, events let through before every character as the label
// window does, against the time of building the label's command lines. The figure that matters at
// the counter is the wire: at 9600 baud a label's bytes take far longer than either.
#include "BenchTools.h"
#include "RecordingSerialLine.h"
#include "products/LabelRun.h"
#include "products/Labels.h"

#include <QCoreApplication>
#include <QElapsedTimer>

using namespace nalo;
using namespace nalo::bench;
using namespace nalo::products;

namespace {

constexpr int kLabels = 100;

class WindowPace : public SendPace {
public:
    void pump() override { QCoreApplication::processEvents(); }
    void waitForPrinter() override {}
    bool cancelled() const override { return false; }
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 5;
    QList<double> sendUs, buildUs;
    qsizetype bytesPerLabel = 0;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer clock;
        clock.start();
        LabelCommands cmds = initialCommands();
        for (int i = 0; i < kLabels; ++i)
            setRunCommands(cmds, QStringLiteral("4712345678901"), Symbology::Code128,
                           *splitName(QStringLiteral("無線光學滑鼠 黑色")), QStringLiteral("1"));
        buildUs << double(clock.nsecsElapsed()) / 1e3 / kLabels;

        test::RecordingSerialLine line;
        line.open(QStringLiteral("/dev/ttyS0"), kLabelPortSettings, true);
        WindowPace pace;
        clock.restart();
        sendLabels(line, pace, cmds, kLabels);
        sendUs << double(clock.nsecsElapsed()) / 1e3 / kLabels;
        bytesPerLabel = line.written.size() / kLabels;
    }
    const double wireMs = bytesPerLabel * 10 * 1000.0 / 9600; // 8N1: ten bits a byte
    report(QStringLiteral("labels: %1 us per label sent through the recording line (%2 bytes, events let through "
                          "before each character), %3 us to build its lines; the wire at 9600 baud takes %4 ms per "
                          "label (medians of %5 runs of %6 labels)")
               .arg(fixed(median(sendUs), 1))
               .arg(bytesPerLabel)
               .arg(fixed(median(buildUs), 2), fixed(wireMs, 0))
               .arg(rounds)
               .arg(kLabels));
    return 0;
}
